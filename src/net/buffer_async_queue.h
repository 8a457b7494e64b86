#pragma once
// Connects the buffer files' asynchronous work (data floor) to the
// asynchronous request queue: each request becomes a queue record, polled
// once a step, that raises event 72 with the request's ds_map.

// Installs the connection (g_pfnBufferAsyncPost). Called before the buffer
// built-ins are registered.
void InstallBufferAsyncQueue();
