#pragma once
// The resource object of games that run with the object collector:
// "resource" on the global object, mapping every loaded resource's name to
// its index. Main thread only.

// Makes the resource object (g_pResourceObject) from the loaded resources
// and adds it to the global object as "resource".
void JS_ResourceSetup();
