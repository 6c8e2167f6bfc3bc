#pragma once

#include <QFont>

// The font of every form: Tahoma, 11 pixels high. Where Tahoma is missing, a font of similar
// width stands in, so that the fixed layouts and the pre-broken help lines still fit.
QFont FormFont();
