#pragma once
// Factor-plane plots: the requests of the GRAPHE card drawn from the factor scratch file.
#include <span>
#include <string>
#include <string_view>

#include "program/frame.h"
#include "program/stofac.h"

struct RunState;

// GRAFAC: draws, for each of the 8 plot requests (X, Y, GI, GJ, 0, NCHAR, OPT, NPAGE, CADRE,
// 0), the plane of factors X and Y with the rows and columns the request asks for, read from
// the factor scratch file (rows in data order, then active and supplementary columns):
//   labels, x, y  the points of one request (P entries each)
//   ix, iy        the plot's work tables of grid positions (P entries each)
//   coord         the coordinates of the record being read (NF entries)
//   records       the counts of the records and the unit of the factor scratch file
// A request with X or Y below 1, or with neither rows nor columns, is skipped; one that
// gathers fewer than 2 points draws nothing. A request for a factor beyond NF stops the
// process with its message. At most P points, and never more than the tables hold, are
// gathered. The factor scratch file is rewound before each request.
void GRAFAC(RunState& rs, std::span<std::string> labels, std::span<double> x, std::span<double> y,
            std::span<int> ix, std::span<int> iy, std::span<double> coord, int P,
            const program::PlotRequests& requests, std::string_view title,
            const program::FactorRecords& records);

// Checks, as the GRAPHE card is read, that no request asks for more than 9 pages (the one
// digit that the request's fixed form holds): a wider request writes a message naming it and
// gives false, and the program ends on a card error instead of drawing a plot whose listing
// grows with the square of its width.
bool plot_pages_valid(program::Frame& f, const program::PlotRequests& requests);

// Lays out the plot tables for the requests (NJ + 1 points, NI + NJ + 1 when a request shows
// rows) and calls GRAFAC on the frame's factor scratch file with the TITRE card's text.
void draw_plots(program::Frame& f, const program::Params& p, const program::PlotRequests& requests);
