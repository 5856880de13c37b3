// The code page 437 characters Frostlin draws its boxes with, and the text
// colours its title and menu screens share.
#pragma once

#include <cstdint>
#include <string>

constexpr uint8_t TextBlue = 1;
constexpr uint8_t PanelGrey = 7;

constexpr char DoubleTopLeft = '\xC9';     // ╔
constexpr char DoubleTopRight = '\xBB';    // ╗
constexpr char DoubleBottomLeft = '\xC8';  // ╚
constexpr char DoubleBottomRight = '\xBC'; // ╝
constexpr char DoubleHorizontal = '\xCD';  // ═
constexpr char DoubleVertical = '\xBA';    // ║
constexpr char DoubleTeeDown = '\xCB';     // ╦
constexpr char DoubleTeeRight = '\xCC';    // ╠
constexpr char DoubleTeeLeft = '\xB9';     // ╣

// A run of one character, for the long sides of a box.
inline std::string Repeated(char c, int count) {
    return std::string(count > 0 ? static_cast<std::size_t>(count) : 0, c);
}
