#pragma once

// The passport schema resources/passport.xsd, compiled into the program when it is built.
extern const char PassportSchemaText[];
extern const int PassportSchemaTextLength;
