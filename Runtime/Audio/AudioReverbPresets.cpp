/*
 * Keeps a constant table of 27 complete reverb records and hands them out by index. A builder
 * takes the eighteen values that vary from row to row, sets the other six itself and returns the
 * finished record, which the table stores. The lookup then returns a reference straight into the
 * table. The rows come from function calls, so code that runs during another file's static
 * initialisation may find them still zero.
 */
#include "Runtime/Audio/AudioReverbPresets.h"

using AudioKit::ReverbProperties;

namespace
{
// The members that differ between presets; the rest are the record's
// defaults (room LF 0, decay LF ratio 1, centred pans, air absorption -5,
// HF reference 5000, LF reference 250, no room rolloff).
ReverbProperties Preset(int environment, float size, float environmentDiffusion, int room, int roomHF,
                        float decayTime, float decayHFRatio, int reflections, float reflectionsDelay, int reverb,
                        float reverbDelay, float echoTime, float echoDepth, float modulationTime,
                        float modulationDepth, float diffusion, float density, unsigned flags)
{
    // Arguments are matched by position alone, and neighbouring ones share a type or convert
    // silently, so two swapped numbers still compile. In row 18, for example, the second number,
    // 100.0, is the size and the third, 0.27, the environment diffusion.
    ReverbProperties p;
    // Environment numbers run one behind the table index: row 1 carries environment 0, row 26
    // carries 25 and the silent row 0 carries -1.
    p.environment = environment;
    p.environmentSize = size;
    // This is a fraction up to 1, while the diffusion set further down goes up to 100; row 16 has
    // 0.3 here and 79 there.
    p.environmentDiffusion = environmentDiffusion;
    p.room = room;
    p.roomHF = roomHF;
    // Of the six values fixed in this function, a zone with its own properties replaces four: this
    // one, the two references and the room rolloff. The decay LF ratio and the air absorption stay
    // as given here for such a zone too, because it starts from row 0.
    p.roomLF = 0;
    p.decayTime = decayTime;
    p.decayHFRatio = decayHFRatio;
    p.decayLFRatio = 1.0f;
    p.reflections = reflections;
    p.reflectionsDelay = reflectionsDelay;
    p.reverb = reverb;
    p.reverbDelay = reverbDelay;
    p.echoTime = echoTime;
    p.echoDepth = echoDepth;
    p.modulationTime = modulationTime;
    p.modulationDepth = modulationDepth;
    p.airAbsorptionHF = -5.0f;
    p.hfReference = 5000.0f;
    p.lfReference = 250.0f;
    p.roomRolloffFactor = 0.0f;
    p.diffusion = diffusion;
    p.density = density;
    p.flags = flags;
    return p;
}

// environment, size, env. diffusion, room, room HF, decay time, decay HF
// ratio, reflections, reflections delay, reverb, reverb delay, echo time,
// echo depth, modulation time, modulation depth, diffusion, density, flags.
const ReverbProperties kPresets[kReverbPresetCount] = {
    Preset(-1, 7.5f, 1.0f, -10000, -10000, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 831u), // 0
    Preset(0, 7.5f, 1.0f, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 63u), // 1
    Preset(1, 1.4f, 1.0f, -1000, -6000, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 63u), // 2
    Preset(2, 1.9f, 1.0f, -1000, -454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 63u), // 3
    Preset(3, 1.4f, 1.0f, -1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 60.0f, 63u), // 4
    Preset(4, 2.5f, 1.0f, -1000, -6000, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 63u), // 5
    Preset(5, 11.6f, 1.0f, -1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 63u), // 6
    Preset(6, 21.6f, 1.0f, -1000, -476, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 63u), // 7
    Preset(7, 19.6f, 1.0f, -1000, -500, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 63u), // 8
    Preset(8, 14.6f, 1.0f, -1000, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 31u), // 9
    Preset(9, 36.2f, 1.0f, -1000, -698, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 63u), // 10
    Preset(10, 50.3f, 1.0f, -1000, -1000, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 63u), // 11
    Preset(11, 1.9f, 1.0f, -1000, -4000, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 63u), // 12
    Preset(12, 1.8f, 1.0f, -1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 63u), // 13
    Preset(13, 13.5f, 1.0f, -1000, -237, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 63u), // 14
    Preset(14, 7.5f, 0.3f, -1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 0.125f, 0.95f, 0.25f, 0.0f, 100.0f, 100.0f, 63u), // 15
    Preset(15, 38.0f, 0.3f, -1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 0.125f, 1.0f, 0.25f, 0.0f, 79.0f, 100.0f, 63u), // 16
    Preset(16, 7.5f, 0.5f, -1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, 50.0f, 100.0f, 63u), // 17
    Preset(17, 100.0f, 0.27f, -1000, -2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 0.25f, 1.0f, 0.25f, 0.0f, 27.0f, 100.0f, 31u), // 18
    Preset(18, 17.5f, 1.0f, -1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 0.125f, 0.7f, 0.25f, 0.0f, 100.0f, 100.0f, 63u), // 19
    Preset(19, 42.5f, 0.21f, -1000, -2000, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 0.25f, 1.0f, 0.25f, 0.0f, 21.0f, 100.0f, 63u), // 20
    Preset(20, 8.3f, 1.0f, -1000, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 31u), // 21
    Preset(21, 1.7f, 0.8f, -1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 0.25f, 0.0f, 0.25f, 0.0f, 80.0f, 60.0f, 63u), // 22
    Preset(22, 1.8f, 1.0f, -1000, -4000, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 0.25f, 0.0f, 1.18f, 0.348f, 100.0f, 100.0f, 63u), // 23
    Preset(23, 1.9f, 0.5f, -1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 0.25f, 0.0f, 0.25f, 1.0f, 100.0f, 100.0f, 31u), // 24
    Preset(24, 1.8f, 0.6f, -1000, -400, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 0.25f, 1.0f, 0.81f, 0.31f, 100.0f, 100.0f, 31u), // 25
    Preset(25, 1.0f, 0.5f, -1000, -151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 0.25f, 0.0f, 4.0f, 1.0f, 100.0f, 100.0f, 31u), // 26
};
} // namespace

// The reference stays good for the rest of the run. A caller that wants other values copies the
// record first, as the zone does before it lays its own properties over row 0.
const ReverbProperties& GetReverbPreset(int index)
{
    // The index is used as it comes, and 27 would already lie past the last row. A number from
    // saved data therefore has to be tested against kReverbPresetCount before the call, as
    // AudioReverbZone::GetReverbProperties does.
    return kPresets[index];
}
