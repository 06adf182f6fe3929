#pragma once
// The screen the editor tests draw on: 530 x 430 pixels, its grid at
// (15, 15, 515, 415), 500 x 400 pixels, already a whole number of pixels per
// minor tick.

namespace editor_test {

constexpr int L = 15, T = 15, R = 515, B = 415;

}  // namespace editor_test
