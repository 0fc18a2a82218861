// Placeholder entry point; the frame loop comes next.
int main() { return 0; }
