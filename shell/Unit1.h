#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <string>

#include "fact_sheet.h"
#include "form1_layout.h"
#include "toolkit.h"
#include "win_handles.h"

// Hands a web address to the shell's default handler. Whatever the shell answers is ignored: if the page
// does not open, the program has nothing to add.
void OpenUrl(const std::wstring& address);

using TUrlOpener = std::function<void(const std::wstring&)>;

// What the window reads its facts through and opens addresses with. The program keeps the defaults; tests
// put their own in.
struct TForm1Seams {
    TFactSource* factSource = nullptr;  // null: FormCreate reads the running Windows
    TUrlOpener openUrl = OpenUrl;
};

// The show command the window first appears with, from the one the program was started with.
int FirstShowCommand(int startupShowCommand);

// The main window: the fifteen facts as a two-column sheet under a white header. The facts are gathered
// while the window is created, before it is first shown.
class TForm1 final : public TWindowBase {
  public:
    explicit TForm1(HINSTANCE instance, TForm1Seams seams = {});
    ~TForm1() override;

    void Show(int startupShowCommand);

  private:
    enum class TCellKind { None, Caption, Value };
    struct TCellRef {
        TCellKind kind = TCellKind::None;
        const TRowLayout* row = nullptr;
    };

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CreateHeader();
    void CreateSheet(const TFactSheet& sheet);
    HFONT Font(TFontRole role) const { return fonts_[static_cast<std::size_t>(role)].get(); }
    void EraseBackground(HDC dc) const;
    void Resize(int clientWidth);
    TCellRef CellOf(HWND control) const;
    LRESULT ControlColors(HDC dc, HWND control);
    void Command(int id, int code, HWND control);
    void Activate(bool active, bool minimized);
    void RestoreFocus();

    void FormCreate();
    void Label3Click();
    void Button1Click();

    HINSTANCE instance_;
    TForm1Seams seams_;
    int dpi_;
    std::array<TFont, static_cast<std::size_t>(TFontRole::Count)> fonts_;
    TScale scale_;
    bool rightToLeft_;
    TBrush formBrush_;
    TBrush panelBrush_;
    TBrush captionBrush_;
    HCURSOR handCursor_ = nullptr;  // shared, loaded over Label3 first
    HWND lastFocus_ = nullptr;
    std::array<TCellRef, kLastEditNumber + 1> cells_{};

    TPanel Panel1;
    HWND Label2 = nullptr;
    HWND Label3 = nullptr;
    HWND Button1 = nullptr;
    std::array<HWND, kLastEditNumber + 1> Edit{};  // Edit[n] is EditN; Edit[0] is unused
};
