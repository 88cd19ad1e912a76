package talvo.standin;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.UUID;

/**
 * A stand-in for the Talvo game client, for tests of the launcher. It reads the
 * "talvo." system properties, connects to the launcher's bridge, says hello with
 * the one-time token and a session id, streams log records, writes a session log
 * under "logs" in its working directory (and, as the real client does, its running
 * log "logs/session-latest.txt"), and ends the way its script file asks.
 */
public final class Main {
  private Main() {}

  public static void main(String[] args) throws Exception {
    Path workDir = Paths.get("").toAbsolutePath();
    Script script = Script.read(workDir.resolve(Script.FILE_NAME));
    String sessionUuid = UUID.randomUUID().toString();
    List<String> sessionLog = new ArrayList<>();
    sessionLog.add("session " + sessionUuid + " started " + Instant.now());
    System.getProperties().stringPropertyNames().stream()
        .filter(name -> name.startsWith("talvo.") && !name.equals("talvo.ipcToken"))
        .sorted()
        .forEach(name -> sessionLog.add(name + "=" + System.getProperty(name)));
    sessionLog.add("heap max " + Runtime.getRuntime().maxMemory());
    writeSessionLog(workDir, sessionUuid, sessionLog);
    try (SessionLog running = SessionLog.open(workDir)) {
      run(workDir, script, sessionUuid, sessionLog, running);
    }
    writeSessionLog(workDir, sessionUuid, sessionLog);
    finish(workDir, script);
  }

  private static void run(Path workDir, Script script, String sessionUuid, List<String> sessionLog, SessionLog running)
      throws IOException, InterruptedException {
    for (String line : sessionLog) running.line("INFO", "standin", line);
    if (script.longLineBytes > 0) running.longLine(script.longLineBytes);
    if (script.awkwardBytes) running.awkwardBytes();
    String port = System.getProperty("talvo.ipcPort");
    String token = System.getProperty("talvo.ipcToken", "");
    if (port != null) {
      try (Socket socket = new Socket(InetAddress.getLoopbackAddress(), Integer.parseInt(port))) {
        talk(socket, script, token, sessionUuid, sessionLog, running);
      } catch (IOException e) {
        sessionLog.add("bridge: " + e.getMessage());
      }
    } else {
      sessionLog.add("no bridge port given");
      Thread.sleep(script.runMillis);
    }
    if (script.mode.equals("fatal")) running.line("ERROR", "standin", "java.lang.IllegalStateException: stand-in crash");
  }

  private static void talk(Socket socket, Script script, String token, String sessionUuid, List<String> sessionLog,
      SessionLog running) throws IOException, InterruptedException {
    OutputStream out = socket.getOutputStream();
    if (script.mode.equals("silent")) {
      Thread.sleep(script.runMillis);
      return;
    }
    send(out, "{\"type\":\"hello\",\"token\":" + Json.quote(token) + ",\"session_uuid\":" + Json.quote(sessionUuid) + "}");
    BufferedReader in = new BufferedReader(new InputStreamReader(socket.getInputStream(), StandardCharsets.UTF_8));
    String reply = in.readLine();
    sessionLog.add("bridge reply: " + reply);
    if (reply == null || !reply.contains("\"hello-ok\"")) return;
    int records = script.mode.equals("flood") ? script.floodRecords : script.records;
    StringBuilder batch = new StringBuilder();
    for (int i = 1; i <= records; i++) {
      String level = i % 10 == 0 ? "WARN" : "INFO";
      running.buffer(Instant.now() + " [standin] " + level + " record " + i + " of " + records + "\n");
      batch.append("{\"type\":\"log\",\"level\":\"info\",\"logger\":\"standin\",\"msg\":")
          .append(Json.quote("record " + i + " of " + records))
          .append(",\"ts\":")
          .append(Json.quote(Instant.now().toString()))
          .append("}\n");
      if (batch.length() > 64 * 1024 || i == records) {
        out.write(batch.toString().getBytes(StandardCharsets.UTF_8));
        batch.setLength(0);
        running.flush();
      }
    }
    out.flush();
    sessionLog.add("sent " + records + " records");
    Thread.sleep(script.runMillis);
  }

  private static void send(OutputStream out, String line) throws IOException {
    out.write((line + "\n").getBytes(StandardCharsets.UTF_8));
    out.flush();
  }

  private static void writeSessionLog(Path workDir, String sessionUuid, List<String> lines) throws IOException {
    Path logs = workDir.resolve("logs");
    Files.createDirectories(logs);
    Files.write(logs.resolve("session-" + sessionUuid + ".log"), lines, StandardCharsets.UTF_8);
  }

  private static void finish(Path workDir, Script script) throws IOException {
    switch (script.mode) {
      case "fail":
        System.exit(script.exitCode == 0 ? 1 : script.exitCode);
        break;
      case "fatal":
        long pid = ProcessHandle.current().pid();
        Files.write(workDir.resolve("hs_err_pid" + pid + ".log"),
            List.of("# A fatal error has been detected by the Java Runtime Environment (stand-in)", "# pid " + pid),
            StandardCharsets.UTF_8);
        Runtime.getRuntime().halt(134);
        break;
      default:
        System.exit(script.exitCode);
    }
  }
}
