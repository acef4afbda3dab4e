/*
 * Each gesture opens and closes around its own write, so no two overlap, and an empty batch sends
 * nothing.
 */
#include "ParameterWrites.h"

void sendToHost (const ParameterWrites& writes)
{
    for (const auto& write : writes)
    {
        if (write.asGesture)
            write.parameter->beginChangeGesture();
        write.parameter->setValueNotifyingHost (write.normalisedValue);
        if (write.asGesture)
            write.parameter->endChangeGesture();
    }
}
