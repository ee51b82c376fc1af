#pragma once
// The arguments of a script's remote call: checked against every script of
// the game object that declares the method, written once in declaration
// order without type tags, and on arrival read by the first script's
// signature and invoked. Also the managed twins the network code fills by
// the runtime's field offsets: NetworkMessageInfo and BitStream.

#include <cstdint>
#include <string>

#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Network/NetKit.h"
#include "Runtime/Network/NetworkView.h"

class BitStream;
class BitstreamPacker;
class GameObject;
class MonoBehaviour;

// 1: the script declares the method with the "RPC" attribute; 0: it has no
// method of that name; -1: an error was logged with the view as context.
int FindRPCMethod(Component& script, const char* name, NetworkView& view, MonoMethod** method);

// args: the script's object array. True when some script declares the
// method and the arguments match it; they are written to stream once.
bool PackRPCArguments(GameObject& gameObject, const char* name, BitStream& stream, MonoArray* args,
                      NetworkView& view);

// Reads the arguments from the stream's read position and invokes the first
// script whose call succeeds.
void InvokeRPC(GameObject& gameObject, const char* name, BitStream& stream, const SystemAddress& sender,
               const NetworkViewID& viewID, uint64_t timestampMs, NetworkView& view);

// Calls the method of one script with a NetworkMessageInfo as its only
// argument ("OnNetworkInstantiate"); exceptions are logged.
void InvokeWithMessageInfo(MonoBehaviour& behaviour, MonoMethod* method, const NetworkMessageInfoData& info);

// "OnSerializeNetworkView" (one or two parameters) with a managed BitStream
// whose native pointer is the packer during the call only.
void InvokeSerializeNetworkView(MonoBehaviour& behaviour, MonoMethod* method, BitstreamPacker& packer,
                                const NetworkMessageInfoData& info);

// The managed NetworkMessageInfo: 24 bytes, double time stamp, sender index,
// view ID (prefix, number, type), at the offsets the runtime reports.
void WriteManagedMessageInfo(void* destination, const NetworkMessageInfoData& info);
// The packer a managed BitStream stands for; null outside its call.
BitstreamPacker* GetBitStreamPacker(MonoObject* bitStream);

// The message info's sender: the player index of that address, -1 when it
// is none of the network manager's players.
int SenderPlayerIndex(const SystemAddress& sender);
