package talvo.standin;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * How a test wants the stand-in to behave: "key=value" lines in the file
 * "talvo-standin.txt" of its working directory. Without the file it sends a few
 * records and exits cleanly.
 *
 * <pre>
 * mode=clean|fail|fatal|flood|silent   (clean)
 * records=N        records sent in the clean, fail and fatal modes (5)
 * floodRecords=N   records sent in the flood mode (100000)
 * runMillis=N      how long it stays after sending (500)
 * exitCode=N       exit status for clean and fail (0; fail uses 1 when 0)
 * awkwardBytes=1   the session log also gets non-UTF-8 bytes and a split character (0)
 * longLineBytes=N  the session log also gets one line of N bytes (0: none)
 * </pre>
 */
final class Script {
  static final String FILE_NAME = "talvo-standin.txt";

  String mode = "clean";
  int records = 5;
  int floodRecords = 100000;
  long runMillis = 500;
  int exitCode = 0;
  boolean awkwardBytes = false;
  int longLineBytes = 0;

  static Script read(Path file) throws IOException {
    Script script = new Script();
    if (!Files.exists(file)) return script;
    for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
      int eq = line.indexOf('=');
      if (eq < 0) continue;
      String key = line.substring(0, eq).trim();
      String value = line.substring(eq + 1).trim();
      switch (key) {
        case "mode": script.mode = value; break;
        case "records": script.records = Integer.parseInt(value); break;
        case "floodRecords": script.floodRecords = Integer.parseInt(value); break;
        case "runMillis": script.runMillis = Long.parseLong(value); break;
        case "exitCode": script.exitCode = Integer.parseInt(value); break;
        case "awkwardBytes": script.awkwardBytes = value.equals("1"); break;
        case "longLineBytes": script.longLineBytes = Integer.parseInt(value); break;
        default: break;
      }
    }
    return script;
  }
}
