#include "TPasport.h"

#include "ui_TPasport.h"

void TPasport::Button3Click() {}
