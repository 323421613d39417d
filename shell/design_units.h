#pragma once

// Sizes as designed: pixels at 96 dpi for a form font whose "0" is 13 pixels high. The window scales them
// when it is built.

struct TRect {
    int left;
    int top;
    int width;
    int height;
};

struct TFontSpec {
    const wchar_t* face;
    int designHeight;  // pixels at 96 dpi
    bool bold;
    bool underline;
};
