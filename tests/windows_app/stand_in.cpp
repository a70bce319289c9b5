// The stand-in of check-windows-app: a window application's main() that does nothing.
int main() {
    return 0;
}
