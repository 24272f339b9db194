#pragma once
// The labels of every program's keyword cards, one namespace a program (or a group of programs
// that read the same cards), in the order of the plans of program_cards.h, one header a family
// (labels_<family>.h). A program reads its keyword cards under these labels and takes each value
// by its keyword's name (cards::Keywords); the front end writes the cards it makes for a program
// under the same labels, each value given by its keyword's name. A keyword added to, moved in or
// taken from a label moves, or stops the build of, every reader and writer of that card at once.
// Programs and steps include their own family's header; this one serves what reads them all.
#include "cards/labels_factorial.h"
#include "cards/labels_classification.h"
#include "cards/labels_aids.h"
#include "cards/labels_contributions.h"
#include "cards/labels_multitable.h"
#include "cards/labels_discriminant.h"
#include "cards/labels_regression.h"
#include "cards/labels_preparation.h"
