#include "TPasport.h"

#include "ui_TPasport.h"

// GatherDocumentInput() is written with the passport document.
