// The console's state on Windows (private to the console layer's Windows
// files): what the program changed of the console, and its putting back.
#pragma once

// Makes the console show standard output's bytes as UTF-8, its code page
// before kept for putconsoleback; nothing where there is no console.
void useutf8output();
// Puts back what the program changed of the console: the input's modes
// (echo) and the output's code page. Safe from the console's control
// handler, which runs in a thread of its own.
void putconsoleback();
