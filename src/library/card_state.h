#pragma once
// State of the parameter-card reader that lasts across calls.
struct CardState {
};
