package util;

// A Java program that records what it installed through the install log
// library: the library's path is its one argument.
public class RuntimeFile {
    public static native void RegisterRuntimeFile(String log, String component, String path, boolean directory);

    public static void main(String[] args) {
        System.load(args[0]);
        // Letters beyond ASCII, and a printer sign beyond the first 65536
        // characters, which Java holds as two UTF-16 halves.
        RegisterRuntimeFile("", "Java", "C:\\Java\\Gr\u00fc\u00dfe-\u010d\u0161 \ud83d\udda8.txt", false);
        RegisterRuntimeFile("", "Java", "C:\\Java\\\u0395\u03bb\u03bb\u03ac\u03b4\u03b1 \ud83d\udda8", true);
    }
}
