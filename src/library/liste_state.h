#pragma once
// State of the LISTE reader and the run-time formats.
struct ListeState {
};
