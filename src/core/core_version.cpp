// Anchor of the aggregate core library; the subsystems live in their own folders.
namespace zi516 {
const char* CoreVersion() { return "1.0.0"; }
}  // namespace zi516
