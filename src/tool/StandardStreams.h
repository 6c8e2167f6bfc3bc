#pragma once

// Makes the standard streams carry the tool's UTF-8 bytes unchanged, so its output is the same on
// every system: on Windows no CR is added before LF and the console shows UTF-8. One
// implementation per system (unix/, windows/).
void PrepareStandardStreams();
