#pragma once
// The inertia ellipse of a class on a factor plane: the principal axes of the weighted
// scatter of its members on the two axes, one standard deviation as semi-axis, printed as
// a block (variances, eigenvalues, direction cosines, angle) and drawn as ten outline
// points. REPCAH draws the classes of a hierarchy with it, REPPAR those of partitions.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "program/frame.h"

namespace aids {

// A 2x2 symmetric variance matrix and its decomposition, stored column by column:
// V[0] = V(1,1), V[1] = V(2,1), V[2] = V(1,2), V[3] = V(2,2); U likewise, column k the unit
// vector of principal axis k.
struct Ellipse {
  std::array<double, 4> V{}, U{};
  std::array<double, 2> LAMBDA{};
};

// ELLIPS: decomposes e.V into e.LAMBDA (larger first) and e.U, and prints the block; h and v
// are the numbers of the plane's axes, for the listing.
void ELLIPS(const program::Frame& f, Ellipse& e, int h, int v);

// The two callers' ways of heading and drawing the class.
enum class EllipseStyle {
  Hierarchy,  // REPCAH: heading with the class number and symbol; outline from 1 degree
  Partition,  // REPPAR: no heading; outline from 36 degrees
};

// One weighted member of a class on the plane.
struct PlanePoint {
  double x = 0, y = 0, p = 0;
};

// How a class ellipse is headed and drawn.
struct EllipseHeading {
  EllipseStyle style = EllipseStyle::Hierarchy;  // the caller's way (REPCAH or REPPAR)
  int h = 0;                                     // the plane's horizontal axis
  int v = 0;                                     // the plane's vertical axis
  int number = 0;                                // the class's number (Hierarchy heading)
  std::string_view symbol;                       // the class's symbol (Hierarchy heading)
};

// The class ellipse: the variance of the members around (xc, yc) divided by W when W is
// above 0 (0 otherwise), the heading (Hierarchy: number and symbol),
// ELLIPS, the angle lines; ox and oy receive the ten outline points.
void class_ellipse(const program::Frame& f, const EllipseHeading& heading,
                   std::span<const PlanePoint> members, double W, double xc, double yc,
                   std::array<double, 10>& ox, std::array<double, 10>& oy);

}  // namespace aids
