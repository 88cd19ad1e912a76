package talvo.standin;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;

/**
 * The log file the real client keeps: "logs/session-latest.txt", the one of the
 * previous run moved to "logs/session-previous.txt" at start. Lines are appended
 * as they happen, so a reader sees the file grow. On request it also writes the
 * awkward things a real log holds: bytes that are not UTF-8, a character split
 * across two writes, and very long lines.
 */
final class SessionLog implements AutoCloseable {
  static final String LATEST = "session-latest.txt";
  static final String PREVIOUS = "session-previous.txt";

  private final OutputStream out;

  private SessionLog(OutputStream out) {
    this.out = out;
  }

  static SessionLog open(Path workDir) throws IOException {
    Path logs = workDir.resolve("logs");
    Files.createDirectories(logs);
    Path latest = logs.resolve(LATEST);
    if (Files.exists(latest)) {
      Files.move(latest, logs.resolve(PREVIOUS), StandardCopyOption.REPLACE_EXISTING);
    }
    return new SessionLog(Files.newOutputStream(latest, StandardOpenOption.CREATE, StandardOpenOption.APPEND));
  }

  void line(String level, String logger, String message) throws IOException {
    write(java.time.Instant.now() + " [" + logger + "] " + level + " " + message + "\n");
  }

  void write(String text) throws IOException {
    out.write(text.getBytes(StandardCharsets.UTF_8));
    out.flush();
  }

  /** Appends without flushing; flush() sends what piled up. For floods. */
  void buffer(String text) throws IOException {
    out.write(text.getBytes(StandardCharsets.UTF_8));
  }

  void flush() throws IOException {
    out.flush();
  }

  void awkwardBytes() throws IOException {
    out.write(new byte[] {'b', 'a', 'd', ' ', (byte) 0xFF, (byte) 0xFE, ' ', 'b', 'y', 't', 'e', 's', '\n'});
    out.flush();
    byte[] euro = "split € sign\n".getBytes(StandardCharsets.UTF_8);
    int cut = "split ".length() + 1;  // inside the three bytes of the euro sign
    out.write(euro, 0, cut);
    out.flush();
    try {
      Thread.sleep(300);
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
    out.write(euro, cut, euro.length - cut);
    out.flush();
  }

  void longLine(int bytes) throws IOException {
    StringBuilder text = new StringBuilder("long line ");
    while (text.length() < bytes) text.append('L');
    text.append('\n');
    write(text.toString());
  }

  @Override
  public void close() throws IOException {
    out.close();
  }
}
