// libjpeg's `boolean` as Windows' own headers have it (rpcndr.h: unsigned char), given to the
// library's build and to the framework's JPEG loader alike, so that both agree on the layout
// of the library's structs. The loader includes the library inside a namespace of its own and
// names the type from there, as it does with its bundled copy on MinGW.
#define HAVE_BOOLEAN
#ifdef __cplusplus
namespace juce::jpeglibNamespace
{
typedef unsigned char boolean;
}
#else
typedef unsigned char boolean;
#endif
