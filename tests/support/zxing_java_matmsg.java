// Reads one QR Code image with ZXing for Java and prints, one per line, each
// value as hexadecimal UTF-8 bytes (so no console charset gets in between):
//   text HEX        the decoded text, Shift_JIS kanji mode read as characters
//   type NAME       the kind of content ZXing's result parsers make of it
//   body HEX        the BODY field as ZXing's DoCoMo field reader reads a
//                   MATMSG text: up to its first unescaped ';', unescaped
// It prints nothing and exits 1 when no symbol is found.
// Run as: java -cp core.jar:javase.jar zxing_java_matmsg.java IMAGE
import com.google.zxing.BinaryBitmap;
import com.google.zxing.DecodeHintType;
import com.google.zxing.Result;
import com.google.zxing.client.j2se.BufferedImageLuminanceSource;
import com.google.zxing.client.result.ParsedResult;
import com.google.zxing.client.result.ResultParser;
import com.google.zxing.common.HybridBinarizer;
import com.google.zxing.qrcode.QRCodeReader;
import java.awt.image.BufferedImage;
import java.io.File;
import java.lang.reflect.Method;
import java.nio.charset.StandardCharsets;
import java.util.EnumMap;
import java.util.Map;
import javax.imageio.ImageIO;

public class ZxingJavaMatmsg {
  static String hex(String text) {
    StringBuilder out = new StringBuilder();
    for (byte b : text.getBytes(StandardCharsets.UTF_8)) out.append(String.format("%02X", b & 0xFF));
    return out.toString();
  }

  public static void main(String[] args) throws Exception {
    BufferedImage image = ImageIO.read(new File(args[0]));
    if (image == null) System.exit(1);
    Map<DecodeHintType, Object> hints = new EnumMap<>(DecodeHintType.class);
    hints.put(DecodeHintType.TRY_HARDER, Boolean.TRUE);
    Result result;
    try {
      result = new QRCodeReader().decode(new BinaryBitmap(new HybridBinarizer(new BufferedImageLuminanceSource(image))), hints);
    } catch (Exception notFound) {
      System.exit(1);
      return;
    }
    String text = result.getText();
    System.out.println("text " + hex(text));
    ParsedResult parsed = ResultParser.parseResult(result);
    System.out.println("type " + parsed.getType());
    // The field reader of the DoCoMo parsers (MATMSG, MECARD), not public.
    Class<?> docomo = Class.forName("com.google.zxing.client.result.AbstractDoCoMoResultParser");
    Method field = docomo.getDeclaredMethod("matchSingleDoCoMoPrefixedField", String.class, String.class, boolean.class);
    field.setAccessible(true);
    String body = (String) field.invoke(null, "BODY:", text, false);
    if (body != null) System.out.println("body " + hex(body));
  }
}
