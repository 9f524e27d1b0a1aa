// Keeps zi516app non-empty until the windows land.
namespace zi516::app {
int Placeholder() { return 0; }
}
