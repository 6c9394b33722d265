#pragma once
// The input module's names for keys and mouse buttons, so code above it never needs the
// platform's headers. A key's value is the platform's keycode (the character the key
// types, or a code of its own for keys that type none), so any key can be asked for, named
// here or not.
#include <cstdint>

namespace sw {

enum class Key : int32_t {
    Unknown = 0,
    Backspace = '\b',
    Tab = '\t',
    Return = '\r',
    Escape = 27,
    Space = ' ',
    A = 'a', B = 'b', C = 'c', D = 'd', E = 'e', F = 'f', G = 'g', H = 'h', I = 'i', J = 'j', K = 'k', L = 'l', M = 'm',
    N = 'n', O = 'o', P = 'p', Q = 'q', R = 'r', S = 's', T = 't', U = 'u', V = 'v', W = 'w', X = 'x', Y = 'y', Z = 'z',
    Right = 0x4000004F,
    Left = 0x40000050,
    Down = 0x40000051,
    Up = 0x40000052,
};

enum class MouseButton : uint8_t { Left = 1, Middle = 2, Right = 3, X1 = 4, X2 = 5 };

}  // namespace sw
