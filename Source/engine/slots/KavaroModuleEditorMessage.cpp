/*
 * The text sits in a function-local static, so each call returns the same pointer.
 */
#include "engine/slots/KavaroModuleEditorMessage.h"

const char* KavaroModuleEditorMessage::getCategory() noexcept
{
    static const char* const category = "KavaroModuleEditor";
    return category;
}
