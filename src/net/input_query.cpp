#include "net/input_query.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "data/ds_services.h"
#include "data/ds_values.h"

int g_idDialog = -1;

namespace {

struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    DIALOG_REQ_CONTEXT(AsyncResultFn result, int dialogKind) : HTTP_REQ_CONTEXT(nullptr, result, nullptr, nullptr), kind(dialogKind) {}
    ~DIALOG_REQ_CONTEXT() override;

    DIALOG_REQ_CONTEXT* nextDialog = nullptr;
    std::optional<std::string> first;   // caption, or the user name to preset
    std::optional<std::string> second;  // message, question or prompt, or the password
    std::optional<std::string> third;   // default text of an input dialog
    int kind;
    // The answer: its text and how many of its bytes count.
    std::string data;
    int dataLength = 0;
};

// The newest dialog; the oldest is the last.
DIALOG_REQ_CONTEXT* g_pFirstDialog = nullptr;
int g_QuestionReturn = 0;

void Unlink(DIALOG_REQ_CONTEXT* dialog)
{
    for (DIALOG_REQ_CONTEXT** link = &g_pFirstDialog; *link != nullptr; link = &(*link)->nextDialog) {
        if (*link == dialog) {
            *link = dialog->nextDialog;
            dialog->nextDialog = nullptr;
            return;
        }
    }
}

// A record freed without delivery (end of a game) leaves the list too, and
// its window no longer waits for an answer.
DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT()
{
    Unlink(this);
    if (g_idDialog == id) g_idDialog = -1;
}

// The answer-at-once windows: every dialog gets its cancel value.
void Announce(const char* what)
{
    std::fprintf(stderr, "no dialog window: %s answered with its cancel value\n", what);
}

void NoWindowMessage(const char* caption, const char* text)
{
    std::fprintf(stderr, "%s%s%s\n", caption != nullptr && *caption != '\0' ? caption : "",
                 caption != nullptr && *caption != '\0' ? ": " : "", text != nullptr ? text : "");
}

int NoWindowQuestion(const char*, const char*)
{
    Announce("question");
    return 0;
}

bool NoWindowInput(const char*, const char*, const char*, std::string*)
{
    Announce("input");
    return false;
}

void NoWindowOpen(int kind, const char* caption, const char* text, const char*, int id)
{
    switch (kind) {
        case kDialogInput: Announce("input"); InputQueryHandleReturn(""); break;
        case kDialogQuestion: Announce("question"); InputQueryQuestionHandleReturn(0); break;
        case kDialogMessage: NoWindowMessage(caption, text); InputQuery_MessageDismissed(); break;
        default: Announce("login"); InputQuery_SetUserNamePassword(id, 0, nullptr); g_idDialog = -1; break;
    }
}

bool NoWindowFile(bool save, const char*, const char*, const char*, const char*, std::string*)
{
    Announce(save ? "save file" : "open file");
    return false;
}

const DialogBackend kNoWindow = {NoWindowMessage, NoWindowQuestion, NoWindowInput, NoWindowOpen, nullptr,
                                 NoWindowFile};
const DialogBackend* g_backend = &kNoWindow;

const char* TextOrNull(const std::optional<std::string>& text)
{
    return text ? text->c_str() : nullptr;
}

// Shows the oldest dialog's window, if any.
void Kick()
{
    DIALOG_REQ_CONTEXT* oldest = g_pFirstDialog;
    if (oldest == nullptr) return;
    while (oldest->nextDialog != nullptr) oldest = oldest->nextDialog;
    g_idDialog = oldest->id;
    g_backend->open(oldest->kind, TextOrNull(oldest->first), TextOrNull(oldest->second), TextOrNull(oldest->third),
                    oldest->id);
}

DIALOG_REQ_CONTEXT* FindDialog(int id)
{
    DS_AutoMutex lock;
    for (HTTP_REQ_CONTEXT* record = g_pHttpHead.get(); record != nullptr; record = record->next.get()) {
        if (record->id == id) return dynamic_cast<DIALOG_REQ_CONTEXT*>(record);
    }
    return nullptr;
}

}  // namespace

double InputQuery_LeadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    }
    if (i == digits || (i == digits + 1 && text[digits] == '.')) return 0.0;
    return std::strtod(text.substr(start, i - start).c_str(), nullptr);
}

namespace {

// The answer text: the first data-length bytes of the data.
std::string AnswerText(const DIALOG_REQ_CONTEXT* dialog)
{
    const size_t length = static_cast<size_t>(std::max(0, dialog->dataLength));
    return dialog->data.substr(0, std::min(length, dialog->data.size()));
}

// Delivery: builds async_load, takes the dialog out of the list and opens
// the next one.
int Deliver(HTTP_REQ_CONTEXT* record, int* mapId)
{
    auto* dialog = static_cast<DIALOG_REQ_CONTEXT*>(record);
    const int map = dsMapCreate();
    dsMapAddDouble(map, "id", dialog->id);
    switch (dialog->kind) {
        case kDialogInput:
        case kDialogQuestion: {
            const std::string text = AnswerText(dialog);
            dsMapAddString(map, "result", text.c_str());
            dsMapAddDouble(map, "value", InputQuery_LeadingNumber(text));
            dsMapAddDouble(map, "status", dialog->httpStatus);
            break;
        }
        case kDialogMessage: dsMapAddDouble(map, "status", 1); break;
        default: {
            // User name up to the first zero byte, the password after it.
            const size_t zero = dialog->data.find('\0');
            const std::string user = dialog->data.substr(0, zero);
            const std::string password = zero == std::string::npos ? "" : dialog->data.substr(zero + 1);
            dsMapAddString(map, "username", user.c_str());
            dsMapAddString(map, "password", password.c_str());
            dsMapAddDouble(map, "status", dialog->httpStatus);
            break;
        }
    }
    *mapId = map;
    Unlink(dialog);
    Kick();
    return kDialogEvent;
}

int DialogResult(HTTP_REQ_CONTEXT* record, void*, int* mapId)
{
    return Deliver(record, mapId);
}

// The asynchronous-event stage polls every waiting record; the open
// window's answer is looked for once per stage.
void PollWindow(HTTP_REQ_CONTEXT* record)
{
    if (record->id == g_idDialog && g_backend->poll != nullptr) g_backend->poll();
}

int AddDialog(int kind, const char* first, const char* second, const char* third)
{
    auto record = std::make_unique<DIALOG_REQ_CONTEXT>(DialogResult, kind);
    record->pollCallback = PollWindow;
    if (first != nullptr) record->first = first;
    if (second != nullptr) record->second = second;
    if (third != nullptr) record->third = third;
    DIALOG_REQ_CONTEXT* dialog = record.get();
    AsyncQueue_Post(std::move(record), false);
    const bool wasEmpty = g_pFirstDialog == nullptr;
    dialog->nextDialog = g_pFirstDialog;
    g_pFirstDialog = dialog;
    const int id = dialog->id;
    if (wasEmpty) Kick();
    return id;
}

}  // namespace

void InputQuery_SetBackend(const DialogBackend* backend)
{
    g_backend = backend != nullptr ? backend : &kNoWindow;
}

void InputQuery_ShowMessage(const char* caption, const char* text)
{
    g_backend->message(caption != nullptr ? caption : "", text != nullptr ? text : "");
}

int InputQuery_Question(const char* caption, const char* text)
{
    g_QuestionReturn = g_backend->question(caption != nullptr ? caption : "", text != nullptr ? text : "") != 0 ? 1 : 0;
    return g_QuestionReturn;
}

std::string InputQuery_Input(const char* caption, const char* prompt, const char* defaultText)
{
    std::string answer = defaultText != nullptr ? defaultText : "";
    std::string typed;
    const bool ok = g_backend->input(caption != nullptr ? caption : "", prompt != nullptr ? prompt : "",
                                     answer.c_str(), &typed);
    return ok ? typed : std::string();
}

std::string InputQuery_FileName(bool save, const char* filter, const char* name, const char* folder,
                                const char* title)
{
    std::string path;
    if (g_backend->file == nullptr || !g_backend->file(save, filter, name, folder, title, &path)) return "";
    return path;
}

int InputQuery_InputAsync(const char* caption, const char* prompt, const char* defaultText)
{
    return AddDialog(kDialogInput, caption, prompt, defaultText != nullptr ? defaultText : "");
}

int InputQuery_QuestionAsync(const char* caption, const char* text)
{
    return AddDialog(kDialogQuestion, caption, text, nullptr);
}

int InputQuery_ShowMessageAsync(const char* caption, const char* text)
{
    return AddDialog(kDialogMessage, caption, text, nullptr);
}

int InputQuery_LoginAsync(const char* userName, const char* password)
{
    return AddDialog(kDialogLogin, userName, password, nullptr);
}

void InputQueryHandleReturn(const char* text)
{
    if (g_idDialog < 0) return;
    const int id = g_idDialog;
    g_idDialog = -1;
    InputQuery_SetResult(id, text != nullptr && *text != '\0' ? 1 : 0, text);
}

void InputQueryQuestionHandleReturn(int answer)
{
    const int yes = answer != 0 ? 1 : 0;
    g_QuestionReturn = yes;
    if (g_idDialog < 0) return;
    const int id = g_idDialog;
    g_idDialog = -1;
    InputQuery_SetResult(id, yes, yes != 0 ? "1" : "0");
}

void InputQuery_MessageDismissed()
{
    if (g_idDialog < 0) return;
    const int id = g_idDialog;
    g_idDialog = -1;
    InputQuery_SetResult(id, 1, "OK");
}

void InputQuery_SetResult(int id, int status, const char* text)
{
    DIALOG_REQ_CONTEXT* dialog = FindDialog(id);
    if (dialog == nullptr) return;
    dialog->status = kAsyncComplete;
    dialog->httpStatus = status;
    dialog->data = text != nullptr ? text : "";
    dialog->dataLength = static_cast<int>(dialog->data.size()) + 1;
}

// The separator at position count becomes the zero byte between the user
// name and the password. A count outside the text (which would write past
// it) completes the login with neither.
void InputQuery_SetUserNamePassword(int id, int count, const char* text)
{
    DIALOG_REQ_CONTEXT* dialog = FindDialog(id);
    if (dialog == nullptr) return;
    if (g_idDialog == id) g_idDialog = -1;
    dialog->status = kAsyncComplete;
    dialog->data = text != nullptr ? text : "";
    const int length = static_cast<int>(dialog->data.size());
    if (count < 0 || count > length) {
        if (count != 0) std::fprintf(stderr, "login answer: separator position %d outside the text\n", count);
        dialog->data.clear();
        count = 0;
    }
    dialog->httpStatus = count;
    dialog->dataLength = count;
    if (count != 0) {
        if (count < length) dialog->data[static_cast<size_t>(count)] = '\0';
        dialog->httpStatus = count + 1;
    }
}
