#pragma once
// A message box of the window system shown while the caller goes on: the
// box waits for its answer on a thread of its own, and the caller polls for
// the answer (the asynchronous dialogs poll once per step).
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AsyncMessageBox {
public:
    AsyncMessageBox() = default;
    // A box still open stays open and is forgotten: its thread ends when the
    // player closes it.
    ~AsyncMessageBox() = default;
    AsyncMessageBox(const AsyncMessageBox&) = delete;
    AsyncMessageBox& operator=(const AsyncMessageBox&) = delete;

    // Shows the box (buttons as for ShowMessageBox, not over the window).
    // False when this record's box is still open or none can be shown.
    bool Start(const char* title, const char* text, const std::vector<std::string>& buttons);
    // True once the box has been closed, with the pressed button's index
    // (-1: closed another way); the record may then be started again.
    bool Poll(int* button);
    bool IsOpen() const { return m_state != nullptr; }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace platform
