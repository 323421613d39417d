// The C++ runtime raises its standard exceptions through helpers that all live in one object file of the
// static library. The first use of any of them (every string and vector can raise) links that whole file,
// and with it every standard exception class and both narrow string implementations they are built on.
// These definitions take the helpers' place in the shipped programs, which keeps them within their size
// budgets. The errors are the same kinds with the same messages; only the failure to allocate memory keeps its
// own type, the others arrive as std::exception (they are programming errors all the same, and the window's
// error box or brennow-report's error line shows their message).

#include <exception>
#include <new>

namespace {

class ERuntimeError final : public std::exception {
  public:
    explicit ERuntimeError(const char* message) noexcept : message_(message) {}
    const char* what() const noexcept override { return message_; }

  private:
    const char* message_;  // the runtime passes literals
};

}  // namespace

namespace std {

void __throw_bad_alloc() {
    throw bad_alloc();
}

void __throw_bad_array_new_length() {
    throw bad_array_new_length();
}

void __throw_length_error(const char* message) {
    throw ERuntimeError(message);
}

void __throw_logic_error(const char* message) {
    throw ERuntimeError(message);
}

// The format's arguments are dropped: formatting them is what this file saves.
void __throw_out_of_range_fmt(const char* format, ...) {
    throw ERuntimeError(format);
}

}  // namespace std
