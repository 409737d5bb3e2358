#pragma once

namespace dsl {

// How a decoded picture becomes the picture as its file says to display it:
// turned `quarterTurns` clockwise (0 to 3), then, when `mirrored`, mirrored
// left to right. Eight orientations in all: a picture flipped upside down is a
// half turn mirrored, and one mirrored across its diagonal a quarter turn
// mirrored.
struct PictureOrientation {
  int quarterTurns = 0;
  bool mirrored = false;

  // A quarter turn either way swaps the picture's sides.
  bool sideways() const { return quarterTurns % 2 != 0; }
  bool upright() const { return quarterTurns == 0 && !mirrored; }
  bool operator==(const PictureOrientation& other) const {
    return quarterTurns == other.quarterTurns && mirrored == other.mirrored;
  }
};

}  // namespace dsl
