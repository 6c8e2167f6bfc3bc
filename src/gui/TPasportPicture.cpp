/*
 * The picture commands have empty bodies, so calling them changes nothing.
 */
#include "TPasport.h"

#include "ui_TPasport.h"

void TPasport::AddImgClick() {}
void TPasport::DelImgClick() {}
