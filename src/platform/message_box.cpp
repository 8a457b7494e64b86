#include "platform/message_box.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "platform/platform.h"

namespace platform {

// Shared by the record and the box's thread, so either may go first.
struct AsyncMessageBox::State {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
    std::atomic<bool> done{false};
    std::atomic<int> button{-1};
};

bool AsyncMessageBox::Start(const char* title, const char* text, const std::vector<std::string>& buttons)
{
    if (m_state != nullptr || !CanShowMessageBoxes()) return false;
    if (buttons.empty() || buttons.size() > static_cast<size_t>(kMaxMessageBoxButtons)) return false;
    auto state = std::make_shared<State>();
    state->title = title != nullptr ? title : "";
    state->text = text != nullptr ? text : "";
    state->buttons = buttons;
    try {
        std::thread([state] {
            const char* labels[kMaxMessageBoxButtons] = {};
            for (size_t i = 0; i < state->buttons.size(); ++i) labels[i] = state->buttons[i].c_str();
            state->button.store(ShowMessageBox(state->title.c_str(), state->text.c_str(), labels,
                                               static_cast<int>(state->buttons.size()), false));
            state->done.store(true);
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    m_state = std::move(state);
    return true;
}

bool AsyncMessageBox::Poll(int* button)
{
    if (m_state == nullptr || !m_state->done.load()) return false;
    if (button != nullptr) *button = m_state->button.load();
    m_state.reset();
    return true;
}

}  // namespace platform
