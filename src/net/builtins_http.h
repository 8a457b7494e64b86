#pragma once
// The HTTP built-ins (http_get, http_post_string, http_get_file,
// http_request), registered by the file area in its order.
void InitHttpFunctions();
