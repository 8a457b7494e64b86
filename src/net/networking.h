#pragma once
// Networking: sockets and the network built-ins.

// Closes every socket and server at the end of a game.
void QuitNetworkingFunctions();
