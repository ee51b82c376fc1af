/*
 * Keeps a fixed table of touch slots, each bound to a platform touch by its identity, and folds
 * the events of one frame into one phase and one summed movement per slot. HandleTouches stamps
 * the slots it updates with the current frame number; TouchesEndFrame fills in the live slots it
 * did not reach, advances the number and runs the mouse emulation. The queries for a frame's
 * touches match slots stamped one frame back, so they see a frame only once it is closed.
 * InputStart has to run first, because it numbers the slots.
 */
#include "Runtime/Input/TouchInput.h"

#include <vector>

#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// A finished slot keeps its identity until HandleTouches runs in a later frame, so the queries can
// still report the end before the slot is free again.
struct TouchSlot
{
    Touch touch;        // the record scripts read; fingerId is the slot index
    uint64_t identity;  // the platform touch owning the slot; 0 = free
    unsigned frame;     // input frame number of the last update
    float timestamp;    // platform time of the touch's last event
    int pendingEnd;     // 3 or 4 when the touch ended in the frame it began in
};

struct TouchState
{
    TouchSlot slots[kMaxTouchCount];
    unsigned frameNumber = 0;

    Vector3f acceleration;
    std::vector<AccelerationEvent> accelerationEvents;
    double lastAccelerationTimestamp = 0.0;
    unsigned accelerationFrame = 0;

    // Active touches at the last emulation; it marks which emulated buttons may need a release.
    int previousActiveCount = 0;
    Vector2f previousMousePosition;
    // What the GUI was last told of buttons 0 and 1, so a held button gives one down event and not
    // one per frame.
    bool reportedButtonHeld[2] = {false, false};

    int deviceOrientation = 0;
    bool orientationNotifications = false;
    bool viewAvailable = false;
    bool multiTouchEnabled = false;
    float contentScale = 1.0f;
    GUIEventQueueFunction guiEventQueue = nullptr;
};

TouchScreenQuery gScreenQuery = nullptr;

// False both when no query is installed and when the query finds no screen; callers treat the two
// alike.
bool QueryScreen(TouchScreen& screen)
{
    return gScreenQuery != nullptr && gScreenQuery(screen);
}

TouchState& State()
{
    static TouchState state;
    return state;
}

bool IsFinished(int phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

// Stamps the slots 0, below the first frame number 1, so the first event of a slot starts fresh
// sums instead of adding to old ones.
void ResetTouchSlots()
{
    TouchState& state = State();
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        TouchSlot& slot = state.slots[i];
        slot = TouchSlot();
        slot.touch.fingerId = i;
        slot.touch.phase = kTouchCanceled;
        slot.identity = 0;
        slot.frame = 0;
        slot.timestamp = 0.0f;
        slot.pendingEnd = 0;
    }
}

// Leaves the last sample's timestamp alone, so deltaTime still spans the gap when a new frame
// empties the list.
void ClearAccelerationEvents()
{
    TouchState& state = State();
    // Resized, not freed: the queue keeps its storage for the next samples.
    state.accelerationEvents.resize(0);
    state.acceleration = Vector3f(0.0f, 0.0f, 0.0f);
}

// Window point to screen pixels, origin bottom left, by the picture's turn on
// the panel.
Vector2f MapLocation(const Vector2f& location)
{
    float x = location.x * State().contentScale;
    float y = location.y * State().contentScale;
    TouchScreen screen;
    if (!QueryScreen(screen))
        return Vector2f(x, y);
    float width = float(screen.width);
    float height = float(screen.height);
    // Width and height are those of the turned picture, so on a quarter turn the window's y runs
    // along the width. At scale 2, window point (10, 20) becomes (20, 40); unturned on a 960 high
    // screen it lands at (20, 920), and with turn 1 on a 960 by 640 screen at (920, 620).
    switch (screen.turn)
    {
        case 0: return Vector2f(x, height - y);
        case 2: return Vector2f(width - x, y);
        case 3: return Vector2f(y, x);
        default: return Vector2f(width - y, height - x);
    }
}

bool IsInSet(uint64_t identity, const PlatformTouch* touches, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (touches[i].identity == identity)
            return true;
    }
    return false;
}

// Looks for the slot that already owns the identity, then claims the first free one. Claiming
// writes only the identity; the caller fills the rest through UpdateSlot. Null when every slot is
// taken.
TouchSlot* FindSlot(uint64_t identity, unsigned frameNumber)
{
    TouchState& state = State();
    for (TouchSlot& slot : state.slots)
    {
        if (slot.identity != identity)
            continue;
        // A slot that finished in this frame or holds a pending end is passed over even if the
        // identity matches. A finger that comes back at once gets another slot, and the first end
        // is still reported.
        bool usable = slot.frame < frameNumber ? slot.pendingEnd == 0
                                               : !IsFinished(slot.touch.phase) && slot.pendingEnd == 0;
        if (usable)
            return &slot;
    }
    for (TouchSlot& slot : state.slots)
    {
        if (slot.identity == 0)
        {
            slot.identity = identity;
            return &slot;
        }
    }
    return nullptr;
}

// Clears what UpdateSlot sums over a frame, and any end still pending.
void StartSlotFrame(TouchSlot& slot, int phase)
{
    slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
    slot.touch.deltaTime = 0.0f;
    slot.touch.tapCount = 0;
    slot.touch.phase = phase;
    slot.pendingEnd = 0;
}

void UpdateSlot(TouchSlot& slot, const PlatformTouch& touch, unsigned frameNumber)
{
    int phase = touch.phase;
    if (phase == kTouchBegan)
    {
        // Set before the time change is taken below, which is then 0 and not the gap since the
        // slot's former touch.
        slot.timestamp = float(touch.timestamp);
        StartSlotFrame(slot, phase);
    }
    else if (slot.frame >= frameNumber)
    {
        // A second event of the touch in this frame.
        if (IsFinished(phase))
        {
            // A began phase is reported first; the end follows next frame.
            if (slot.touch.phase == kTouchBegan)
                slot.pendingEnd = phase;
            else
                slot.touch.phase = phase;
        }
        else if (phase == kTouchMoved && slot.touch.phase == kTouchStationary)
        {
            // Only stationary is raised to moved. A began phase stays, so a move in the same frame
            // does not hide the start of the touch.
            slot.touch.phase = kTouchMoved;
        }
    }
    else
    {
        StartSlotFrame(slot, phase);
    }

    // Both points take the same mapping, so the movement is in screen pixels with y up: at scale 2
    // on an unturned screen, window y going from 50 to 40 gives +20.
    Vector2f position = MapLocation(touch.location);
    Vector2f previous = MapLocation(touch.previousLocation);
    slot.touch.position = position;
    // Added up over the frame's events: moves of 3 and 4 pixels report 7.
    slot.touch.deltaPosition = slot.touch.deltaPosition + (position - previous);
    slot.touch.tapCount = touch.tapCount;

    // Time also adds up event by event. If the touch's last event came at 10.00, events at 10.01
    // and 10.02 give 0.02 in all. An event older than the one before it adds nothing.
    float change = float(touch.timestamp) - slot.timestamp;
    if (change >= 0.0f)
        slot.touch.deltaTime += change;
    slot.frame = frameNumber;
    slot.timestamp = float(touch.timestamp);
    if (slot.touch.deltaTime < 0.0f)
        slot.touch.deltaTime = 0.0f;
    if (slot.timestamp < 0.0f)
        slot.timestamp = 0.0f;
}

void QueueGUIEvent(const InputEvent& event)
{
    if (State().guiEventQueue != nullptr)
        State().guiEventQueue(event);
}

// Must run after the frame number has advanced, because GetTouchCount and GetTouch pick the closed
// frame by it.
void EmulateMouse()
{
    TouchState& state = State();
    InputManager* input = InputManagerInstanceIfExists();
    if (input == nullptr)
        return;

    // One finger holds button 0, two buttons 0 and 1, three or more all three.
    int active = int(GetActiveTouchCount());
    // Going from three fingers to one sets button 0 again and releases 1 and 2. Buttons at or
    // above both counts are not written, so a state set elsewhere stays.
    for (int button = 0; button < 3; ++button)
    {
        if (button < active)
            input->SetKeyState(kMouseButton0 + button, true);
        else if (button < state.previousActiveCount)
            input->SetKeyState(kMouseButton0 + button, false);
    }
    state.previousActiveCount = active;

    // This count includes touches that ended in the closed frame, unlike the active count, so the
    // pointer still reaches the point of lift-off. Without touches, position and motion are not
    // written.
    size_t count = GetTouchCount();
    if (count > 0)
    {
        Vector2f sum(0.0f, 0.0f);
        Touch touch;
        for (size_t i = 0; i < count; ++i)
        {
            if (GetTouch(i, touch))
                sum = sum + touch.position;
        }
        // The mean of the touches: fingers at (100, 200) and (300, 400) put the mouse at (200,
        // 300).
        Vector2f position(sum.x / float(count), sum.y / float(count));
        input->SetMousePosition(position);
        input->SetMouseMotion(position.x - state.previousMousePosition.x, position.y - state.previousMousePosition.y,
                              0.0f);
        state.previousMousePosition = position;
    }

    float screenHeight = 0.0f;
    TouchScreen screen;
    if (QueryScreen(screen))
        screenHeight = float(screen.height);

    InputEvent templateEvent;
    const Vector2f& mouse = input->GetMousePosition();
    // The input manager's y runs up and the event's runs down: 100 on a 960 high screen becomes
    // 860.
    templateEvent.mousePosition = Vector2f(mouse.x, screenHeight - mouse.y);
    templateEvent.pressure = 1.0f;
    // Starts at 1, so a touch reporting a tap count of 0 still makes a single click.
    int clickCount = 1;
    Touch touch;
    for (size_t i = 0; i < size_t(active) && GetTouch(i, touch); ++i)
    {
        if (touch.tapCount > clickCount)
            clickCount = touch.tapCount;
    }
    templateEvent.clickCount = clickCount;

    float motionX = input->GetMouseMotion(0);
    float motionY = input->GetMouseMotion(1);
    float wheel = input->GetMouseMotion(2);
    // The squared length is compared, so motion of up to about 0.001 sends no event.
    if (motionX * motionX + motionY * motionY + wheel * wheel > 1e-6f)
    {
        InputEvent move(templateEvent);
        move.type = InputEvent::kMouseMove;
        move.button = 0;
        if (input->GetKey(kMouseButton0))
            move.type = InputEvent::kMouseDrag;
        // Tested after button 0, so button 1 wins when both are held.
        if (input->GetKey(kMouseButton0 + 1))
        {
            move.type = InputEvent::kMouseDrag;
            move.button = 1;
        }
        QueueGUIEvent(move);
    }

    // Button 2 has a key state but no GUI event. The reported state advances even when no queue is
    // installed.
    for (int button = 0; button < 2; ++button)
    {
        bool held = input->GetKey(kMouseButton0 + button);
        if (held == state.reportedButtonHeld[button])
            continue;
        InputEvent change(templateEvent);
        change.button = button;
        change.type = held ? InputEvent::kMouseDown : InputEvent::kMouseUp;
        state.reportedButtonHeld[button] = held;
        QueueGUIEvent(change);
    }
}
} // namespace

// Settings made through the setters, such as content scale, GUI queue and screen query, are kept.
void InputStart()
{
    TouchState& state = State();
    state.frameNumber = 1;
    // A fresh input manager starts without emulated buttons held.
    state.previousActiveCount = 0;
    state.previousMousePosition = Vector2f(0.0f, 0.0f);
    state.reportedButtonHeld[0] = state.reportedButtonHeld[1] = false;
    ResetTouchSlots();
    ClearAccelerationEvents();
}

void InputShutdown()
{
    ResetTouchSlots();
    ClearAccelerationEvents();
    State().orientationNotifications = false;
}

// The order of the passes matters: old finished slots are freed first to make room for new
// touches, and the stale check comes last so that touches ended by this very event are already
// finished and not taken for stale.
void HandleTouches(const PlatformTouch* changed, size_t changedCount, const PlatformTouch* all, size_t allCount)
{
    TouchState& state = State();
    unsigned frameNumber = state.frameNumber;
    if (changed == nullptr)
        changedCount = 0;
    // A missing full set counts as empty, so the last pass cancels the live touches that have no
    // pending end.
    if (all == nullptr)
        allCount = 0;

    for (TouchSlot& slot : state.slots)
    {
        // A slot finished in the current frame stays taken, since its end has not been reported
        // yet.
        if (slot.frame < frameNumber && (slot.identity == 0 || IsFinished(slot.touch.phase)))
            slot.identity = 0;
    }

    for (size_t i = 0; i < changedCount; ++i)
    {
        const PlatformTouch& touch = changed[i];
        if (touch.identity == 0)
            continue;
        // Beyond the sixteenth simultaneous touch nothing is tracked.
        TouchSlot* slot = FindSlot(touch.identity, frameNumber);
        if (slot != nullptr)
            UpdateSlot(*slot, touch, frameNumber);
    }

    for (TouchSlot& slot : state.slots)
    {
        // With an end pending the finger has already lifted, so its absence from the full set is
        // expected.
        if (slot.identity == 0 || IsFinished(slot.touch.phase) || slot.pendingEnd != 0)
            continue;
        if (!IsInSet(slot.identity, all, allCount))
        {
            // Reported as cancelled in this frame, so scripts that follow the
            // finger see it end instead of vanishing from the list.
            if (slot.frame < frameNumber)
                slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
            slot.touch.phase = kTouchCanceled;
            slot.frame = frameNumber;
            ErrorString("Stale touch detected!");
        }
    }
}

// The first sample of a new frame empties the list; until then the earlier samples stay readable.
void HandleAcceleration(float x, float y, float z, double timestamp)
{
    TouchState& state = State();
    if (state.accelerationFrame != state.frameNumber)
        ClearAccelerationEvents();
    AccelerationEvent event;
    event.acceleration = Vector3f(x, y, z);
    event.deltaTime =
        state.lastAccelerationTimestamp > 0.0 ? float(timestamp - state.lastAccelerationTimestamp) : 0.0f;
    state.accelerationEvents.push_back(event);
    state.acceleration = Vector3f(x, y, z);
    state.lastAccelerationTimestamp = timestamp;
    state.accelerationFrame = state.frameNumber;
}

// A tap that begins and ends in frame 5 is left alone at that close and reported as began, which
// holds emulated button 0. The close of frame 6 turns the pending end into the phase, and the
// button is released.
void TouchesEndFrame()
{
    TouchState& state = State();
    unsigned frameNumber = state.frameNumber;
    for (TouchSlot& slot : state.slots)
    {
        if (slot.identity == 0 || slot.frame >= frameNumber || IsFinished(slot.touch.phase))
            continue;
        if (slot.pendingEnd != 0)
        {
            slot.touch.phase = slot.pendingEnd;
            slot.pendingEnd = 0;
            slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
            slot.frame = frameNumber;
        }
    }
    // Has to follow the pass above, or a slot with a pending end would be stamped as stationary
    // and its end held back.
    for (TouchSlot& slot : state.slots)
    {
        if (slot.identity == 0 || slot.frame >= frameNumber || IsFinished(slot.touch.phase))
            continue;
        // Not heard of this frame: still on the screen without moving.
        slot.touch.phase = kTouchStationary;
        slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
        slot.frame = frameNumber;
    }
    ++state.frameNumber;
    EmulateMouse();
}

unsigned GetInputFrameNumber()
{
    return State().frameNumber;
}

size_t GetTouchCount()
{
    TouchState& state = State();
    size_t count = 0;
    for (const TouchSlot& slot : state.slots)
    {
        // The identity test is needed too: right after InputStart the cleared slots carry stamp 0
        // and the frame number is 1, so the stamp alone would match all of them.
        if (slot.identity != 0 && slot.frame + 1 == state.frameNumber)
            ++count;
    }
    return count;
}

// The index counts matching slots and is not a fingerId: with touches in slots 0 and 3, index 1
// gives fingerId 3. On false the output is left unwritten.
bool GetTouch(size_t index, Touch& touch)
{
    TouchState& state = State();
    size_t seen = 0;
    for (const TouchSlot& slot : state.slots)
    {
        if (slot.identity == 0 || slot.frame + 1 != state.frameNumber)
            continue;
        if (seen == index)
        {
            touch = slot.touch;
            return true;
        }
        ++seen;
    }
    return false;
}

// Without a stamp test, the count follows events before the frame is closed. A touch with a
// pending end still counts.
size_t GetActiveTouchCount()
{
    size_t count = 0;
    for (const TouchSlot& slot : State().slots)
    {
        if (slot.identity != 0 && !IsFinished(slot.touch.phase))
            ++count;
    }
    return count;
}

Vector3f GetAcceleration()
{
    return State().acceleration;
}

size_t GetAccelerationEventCount()
{
    return State().accelerationEvents.size();
}

AccelerationEvent GetAccelerationEvent(size_t index)
{
    const std::vector<AccelerationEvent>& events = State().accelerationEvents;
    if (index >= events.size())
        return AccelerationEvent();
    return events[index];
}

int GetDeviceOrientation()
{
    State().orientationNotifications = true;
    return State().deviceOrientation;
}

void SetPlatformDeviceOrientation(int orientation)
{
    State().deviceOrientation = orientation;
}

bool AreDeviceOrientationNotificationsRunning()
{
    return State().orientationNotifications;
}

void SetMultiTouchEnabled(bool enabled)
{
    if (State().viewAvailable)
        State().multiTouchEnabled = enabled;
}

// The stored choice outlives the loss of the view and shows again when a view returns.
bool GetMultiTouchEnabled()
{
    return State().viewAvailable && State().multiTouchEnabled;
}

void SetTouchViewAvailable(bool available)
{
    State().viewAvailable = available;
}

// Zero, negative and NaN scales become 1.
void SetTouchContentScale(float scale)
{
    State().contentScale = scale > 0.0f ? scale : 1.0f;
}

float GetTouchContentScale()
{
    return State().contentScale;
}

void SetGUIEventQueueFunction(GUIEventQueueFunction function)
{
    State().guiEventQueue = function;
}

void SetTouchScreenQuery(TouchScreenQuery query)
{
    gScreenQuery = query;
}

void ResetInputAxes()
{
}

void PauseInputHook()
{
}
