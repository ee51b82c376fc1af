/*
 * Keeps a plain pointer to the installed codec; nothing here deletes it.
 */
#include "Runtime/Graphics/ImageCodec.h"

#include <atomic>

namespace
{
std::atomic<ImageCodec*> s_ImageCodec(nullptr);
}

void SetImageCodec(ImageCodec* codec)
{
    s_ImageCodec.store(codec);
}

ImageCodec* GetImageCodec()
{
    return s_ImageCodec.load();
}
