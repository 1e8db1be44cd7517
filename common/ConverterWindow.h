#pragma once

// How the editor and its converter Ostrel find each other, for both sides: the
// converter's main window is the top-level window of exactly this class and
// caption for the converter's whole life, and the editor sends it one notice
// when it closes.

#include <cstdint>

namespace ConverterWindow {

inline constexpr char ClassName[] = "TForm1";
inline constexpr char Caption[] = "Ostrel";
// WM_USER + 21, with wParam 0 and lParam 0: the editor closes, and may have
// saved schemes.
inline constexpr std::uint16_t EditorClosed = 1045;

} // namespace ConverterWindow
