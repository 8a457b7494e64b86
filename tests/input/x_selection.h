#pragma once
// Reads what the X server's primary selection holds: the text the focused
// entry of another program has selected.
#include <optional>
#include <string>

namespace test_support {

// Nothing when there is no display or no answer within two seconds; empty
// when nothing is selected.
std::optional<std::string> PrimarySelectionText();

}  // namespace test_support
