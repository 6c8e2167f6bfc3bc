/*
 * The save and preview commands have empty bodies, so calling them changes nothing.
 */
#include "TPasport.h"

#include "ui_TPasport.h"

void TPasport::SaveButtonClick() {}
void TPasport::PreviewClick() {}
