#pragma once

#include "EnginePath.h"
#include "OnePoleSmoother.h"

#include <algorithm>

namespace hvup::engine
{
/** The next count values of a glide (a OnePoleSmoother or a SwitchRamp), exactly as next()
    gives them one by one, converted to Value. A settled glide stays where it is, so its row
    is filled without a test per sample, and the stages that read it run over the chunk. */
template <typename Value, typename Glide>
HALVANE_PATH_INLINE void glideRow (Glide& glide, Value* row, int count)
{
    if (glide.current == glide.target)
    {
        std::fill (row, row + count, (Value) glide.current);
        return;
    }
    for (int i = 0; i < count; ++i)
        row[i] = (Value) glide.next();
}

/** The gains of a gliding dB control, exactly as gain.fromDb (db.next()) gives them one by one. */
template <typename Value>
HALVANE_PATH_INLINE void decibelGainRow (OnePoleSmoother& db, DecibelGain& gain, Value* row, int count)
{
    if (db.current == db.target)
    {
        std::fill (row, row + count, (Value) gain.fromDb (db.current));
        return;
    }
    for (int i = 0; i < count; ++i)
        row[i] = (Value) gain.fromDb (db.next());
}
} // namespace hvup::engine
