#pragma once
// The connect handshake that a greeting server and its client run before
// any data passes: the server greets, the client answers with two fixed
// words, the server confirms with two more. network_connect's server and
// client and the debugger link all use these, so a client of one talks to
// the other. The words identify the protocol; they are no access control,
// since every build knows them.
#include <cstdint>

// Sent by the server right after accepting, with its terminating NUL.
inline constexpr char kHandshakeGreeting[] = "ZV:Studio-Connect";
inline constexpr int kHandshakeGreetingSize = sizeof kHandshakeGreeting;  // 18
// Sent instead of the greeting to a client that is refused.
inline constexpr char kHandshakeRefusal[] = "ZV:BYE";  // sent without the NUL
inline constexpr int kHandshakeRefusalSize = sizeof kHandshakeRefusal - 1;

// The client's answer: these two words, 16 and a word the server ignores.
constexpr uint32_t kHandshakeAnswer1 = 0x5A56434Eu;
constexpr uint32_t kHandshakeAnswer2 = 0x48454C4Fu;
constexpr uint32_t kHandshakeAnswerSize = 16;
// The server's confirmation: these two words and 12.
constexpr uint32_t kHandshakeConfirm1 = 0x5A56434Fu;
constexpr uint32_t kHandshakeConfirm2 = 0x4F4B4159u;
constexpr uint32_t kHandshakeConfirmSize = 12;
