// The bridge program that maps the presentation build's automation calls onto Impress through
// UNO. It is run by the system's python3 with this text as its program; requests come one a line
// on its input, replies go one a line to its output.

#include "output/creators/ImpressBridge.h"

namespace orquil::creators {

// Returns a pointer to a string literal, so it is never null, stays valid for the whole run and
// must not be freed. In the raw literal backslashes reach Python exactly as written, which esc and
// unesc depend on, and the text must not contain the sequence that closes the literal. The
// compiler checks nothing inside, so a slip in the Python shows only when python3 runs it. The
// kind numbers the program tests are the automation flags that COleDispatchDriver passes: 1 for a
// method, 2 for a property get, 4 for a property put.
const char* ImpressBridgeProgram()
{
    // The main loop splits a request at its tabs before it unescapes anything, so a tab or line
    // end inside a string must arrive escaped. A call has the fields CALL, handle, dispid, kind
    // and then the arguments, each with a type letter and a colon. With tabs between the fields,
    // CALL 3 109 4 R:36.0 sets the height of shape handle 3 to 36 points, which hmm turns into 36
    // * 2540 / 72 = 1270 hundredths of a millimetre, and the reply is OK E. Only the first colon
    // separates the type, so later colons stay in a string.
    return R"PY(
import os, sys, time, subprocess, tempfile, shutil

def esc(t):
    return t.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")

def unesc(t):
    out, i = [], 0
    while i < len(t):
        c = t[i]
        if c == "\\" and i + 1 < len(t):
            n = t[i + 1]
            out.append({"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(n, n))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)

def reply(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()

class Failure(Exception):
    pass

try:
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.awt import Point, Size
except Exception as error:
    reply("ERR\t" + esc("The Python UNO bridge is missing: %s" % error))
    sys.exit(0)

def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p

def hmm(points):
    return int(round(points * 2540.0 / 72.0))

objects = {}
counter = [0]

def handle(obj):
    counter[0] += 1
    objects[counter[0]] = obj
    return "O\t%d" % counter[0]

class State:
    soffice = None
    profile = None
    desktop = None

def start(headless):
    pipe = "orquil%d" % os.getpid()
    args = ["soffice", "--norestore", "--nologo", "--nodefault", "--accept=pipe,name=%s;urp;" % pipe]
    if headless:
        State.profile = tempfile.mkdtemp(prefix="orquil-impress-")
        args += ["--headless", "--invisible", "-env:UserInstallation=" + uno.systemPathToFileUrl(State.profile)]
    State.soffice = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(600):
        try:
            ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            State.desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
            State.ctx = ctx
            return
        except Exception:
            if State.soffice.poll() is not None and not headless:
                pass
            time.sleep(0.1)
    raise Failure("Impress did not start.")

def stop():
    if State.profile:
        try:
            State.desktop.terminate()
        except Exception:
            pass
        try:
            State.soffice.wait(timeout=20)
        except Exception:
            State.soffice.kill()
            State.soffice.wait()
        shutil.rmtree(State.profile, ignore_errors=True)

def load(url, template):
    args = (prop("AsTemplate", True),) if template else ()
    doc = State.desktop.loadComponentFromURL(url, "_blank", 0, args)
    if doc is None:
        raise Failure("Impress could not open the presentation.")
    return doc

class Obj:
    def invoke(self, dispid, kind, args):
        raise Failure("Unknown member %d." % dispid)

class App(Obj):
    def invoke(self, dispid, kind, args):
        if dispid == 2030 and kind == 4:
            return "E"
        if dispid == 2001 and kind == 2:
            return handle(Presentations())
        return Obj.invoke(self, dispid, kind, args)

docs = []

class Presentations(Obj):
    def invoke(self, dispid, kind, args):
        if kind == 2 and dispid == 11:
            return "I\t%d" % len(docs)
        if kind == 1 and dispid == 0:
            index = int(args[0]) - 1
            if index < 0 or index >= len(docs):
                raise Failure("There is no presentation %d." % (index + 1))
            return handle(docs[index])
        if kind != 1 or dispid not in (2003, 2004, 2005):
            return Obj.invoke(self, dispid, kind, args)
        if dispid == 2003:
            presentation = Presentation(load("private:factory/simpress", False), True)
        else:
            presentation = Presentation(load(uno.systemPathToFileUrl(args[0]), dispid == 2004), dispid == 2004)
        docs.append(presentation)
        return handle(presentation)

class Presentation(Obj):
    def __init__(self, doc, fresh):
        self.doc = doc
        self.fresh = fresh
    def invoke(self, dispid, kind, args):
        if dispid == 2011 and kind == 2:
            return handle(Slides(self))
        if dispid == 2015 and kind == 2:
            return handle(Settings(self.doc))
        return Obj.invoke(self, dispid, kind, args)

class Slides(Obj):
    def __init__(self, presentation):
        self.p = presentation
    def count(self):
        return 0 if self.p.fresh else self.p.doc.DrawPages.Count
    def invoke(self, dispid, kind, args):
        pages = self.p.doc.DrawPages
        if dispid == 11 and kind == 2:
            return "I\t%d" % self.count()
        if dispid == 0 and kind == 1:
            index = int(args[0]) - 1
            if index < 0 or index >= pages.Count:
                raise Failure("There is no slide %d." % (index + 1))
            return handle(Slide(self.p.doc, pages.getByIndex(index)))
        if dispid == 2004 and kind == 1:
            index, layout = int(args[0]), int(args[1])
            if index < 1 or index > self.count() + 1:
                raise Failure("There is no place %d for a slide." % index)
            if self.p.fresh:
                self.p.fresh = False
                page = pages.getByIndex(0)
                while page.Count:
                    page.remove(page.getByIndex(0))
            elif index == 1:
                page = pages.insertNewByIndex(0)
                controller = self.p.doc.CurrentController
                controller.CurrentPage = page
                dispatcher = State.ctx.ServiceManager.createInstanceWithContext(
                    "com.sun.star.frame.DispatchHelper", State.ctx)
                dispatcher.executeDispatch(controller.Frame, ".uno:MovePageFirst", "", 0, ())
            else:
                page = pages.insertNewByIndex(index - 2)
            page.Width = 25400
            page.Height = 19050
            page.Layout = 19 if layout == 11 else 20
            return handle(Slide(self.p.doc, page))
        return Obj.invoke(self, dispid, kind, args)

class Slide(Obj):
    def __init__(self, doc, page):
        self.doc = doc
        self.page = page
    def invoke(self, dispid, kind, args):
        if dispid == 2003 and kind == 2:
            return handle(Shapes(self.doc, self.page))
        if dispid == 2022 and kind == 2:
            return handle(Notes(self.doc, self.page.NotesPage))
        if dispid == 2005 and kind == 2:
            return handle(Timing(self.page))
        return Obj.invoke(self, dispid, kind, args)

class Shapes(Obj):
    def __init__(self, doc, page):
        self.doc = doc
        self.page = page
    def add(self, service, args):
        shape = self.doc.createInstance(service)
        self.page.add(shape)
        shape.Position = Point(hmm(float(args[0])), hmm(float(args[1])))
        shape.Size = Size(hmm(float(args[2])), hmm(float(args[3])))
        return shape
    def invoke(self, dispid, kind, args):
        if dispid == 11 and kind == 2:
            return "I\t%d" % self.page.Count
        if dispid == 0 and kind == 1:
            index = int(args[0]) - 1
            if index < 0 or index >= self.page.Count:
                raise Failure("There is no shape %d." % (index + 1))
            return handle(Shape(self.page.getByIndex(index)))
        if dispid == 15 and kind == 1:
            path = args[0]
            provider = State.ctx.ServiceManager.createInstanceWithContext(
                "com.sun.star.graphic.GraphicProvider", State.ctx)
            graphic = provider.queryGraphic((prop("URL", uno.systemPathToFileUrl(path)),))
            if graphic is None:
                raise Failure("Impress cannot read the picture %s." % path)
            shape = self.add("com.sun.star.drawing.GraphicObjectShape", args[3:7])
            if int(args[1]) != 0:
                shape.GraphicURL = uno.systemPathToFileUrl(path)
            else:
                shape.Graphic = graphic
            return handle(Shape(shape))
        if dispid == 19 and kind == 1:
            return handle(Shape(self.add("com.sun.star.drawing.TextShape", args[1:5])))
        return Obj.invoke(self, dispid, kind, args)

class Notes(Obj):
    def __init__(self, doc, page):
        self.doc = doc
        self.page = page
    def invoke(self, dispid, kind, args):
        if dispid == 2003 and kind == 2:
            return handle(self)
        if dispid == 2007 and kind == 2:
            return handle(self)
        if dispid == 0 and kind == 1:
            for i in range(self.page.Count):
                shape = self.page.getByIndex(i)
                if shape.ShapeType == "com.sun.star.presentation.NotesShape":
                    return handle(Shape(shape))
            shape = self.doc.createInstance("com.sun.star.drawing.TextShape")
            self.page.add(shape)
            return handle(Shape(shape))
        return Obj.invoke(self, dispid, kind, args)

class Shape(Obj):
    def __init__(self, shape):
        self.shape = shape
    def invoke(self, dispid, kind, args):
        s = self.shape
        if kind == 4 and dispid in (111, 123):
            p = s.Position
            if dispid == 111:
                p.X = hmm(float(args[0]))
            else:
                p.Y = hmm(float(args[0]))
            s.Position = p
            return "E"
        if kind == 4 and dispid in (128, 109):
            z = s.Size
            if dispid == 128:
                z.Width = hmm(float(args[0]))
            else:
                z.Height = hmm(float(args[0]))
            s.Size = z
            return "E"
        if kind == 2 and dispid == 109:
            return "R\t%r" % (s.Size.Height * 72.0 / 2540.0)
        if kind == 2 and dispid == 2021:
            return "I\t%d" % (13 if s.ShapeType == "com.sun.star.drawing.GraphicObjectShape" else 17)
        if kind == 2 and dispid == 121:
            return handle(Text(s))
        if kind == 2 and dispid == 107:
            return handle(Fill(s))
        return Obj.invoke(self, dispid, kind, args)

class Text(Obj):
    def __init__(self, shape):
        self.shape = shape
    def invoke(self, dispid, kind, args):
        s = self.shape
        if kind == 2 and dispid == 2004:
            return handle(self)
        if kind == 4 and dispid == 0:
            s.String = args[0]
            return "E"
        if kind == 2 and dispid == 2023:
            return handle(Paragraph(s))
        if kind == 2 and dispid == 2022:
            return handle(Font(s))
        return Obj.invoke(self, dispid, kind, args)

class Paragraph(Obj):
    def __init__(self, shape):
        self.shape = shape
    def invoke(self, dispid, kind, args):
        if kind == 4 and dispid == 2003:
            adjust = {1: "LEFT", 2: "CENTER", 3: "RIGHT"}.get(int(args[0]), "LEFT")
            self.shape.ParaAdjust = uno.Enum("com.sun.star.style.ParagraphAdjust", adjust)
            return "E"
        return Obj.invoke(self, dispid, kind, args)

class Font(Obj):
    def __init__(self, shape):
        self.shape = shape
    def invoke(self, dispid, kind, args):
        s = self.shape
        if kind == 4 and dispid == 2015:
            s.CharFontName = args[0]
            return "E"
        if kind == 4 and dispid == 2014:
            s.CharHeight = float(args[0])
            return "E"
        if kind == 4 and dispid == 2004:
            s.CharWeight = 150.0 if int(args[0]) != 0 else 100.0
            return "E"
        if kind == 4 and dispid == 2005:
            s.CharPosture = uno.Enum("com.sun.star.awt.FontSlant", "ITALIC" if int(args[0]) != 0 else "NONE")
            return "E"
        if kind == 4 and dispid == 2008:
            s.CharUnderline = 1 if int(args[0]) != 0 else 0
            return "E"
        if kind == 2 and dispid == 2003:
            return handle(Color(s, "CharColor"))
        return Obj.invoke(self, dispid, kind, args)

class Color(Obj):
    def __init__(self, shape, name):
        self.shape = shape
        self.name = name
    def invoke(self, dispid, kind, args):
        if kind == 4 and dispid == 0:
            v = int(args[0]) & 0xFFFFFF
            setattr(self.shape, self.name, ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF))
            return "E"
        return Obj.invoke(self, dispid, kind, args)

class Fill(Obj):
    def __init__(self, shape):
        self.shape = shape
    def invoke(self, dispid, kind, args):
        if kind == 1 and dispid == 15:
            self.shape.FillStyle = uno.Enum("com.sun.star.drawing.FillStyle", "SOLID")
            return "E"
        if kind == 2 and dispid == 101:
            return handle(Color(self.shape, "FillColor"))
        return Obj.invoke(self, dispid, kind, args)

class Timing(Obj):
    def __init__(self, page):
        self.page = page
    def invoke(self, dispid, kind, args):
        if kind == 4 and dispid in (2006, 2004):
            self.page.Change = 1
            return "E"
        if kind == 4 and dispid == 2005:
            self.page.Duration = int(float(args[0]))
            return "E"
        return Obj.invoke(self, dispid, kind, args)

class Settings(Obj):
    def __init__(self, doc):
        self.doc = doc
    def invoke(self, dispid, kind, args):
        if kind == 4 and dispid == 2009:
            self.doc.Presentation.IsEndless = int(args[0]) != 0
            return "E"
        if kind == 4 and dispid in (2007, 2010, 2014):
            return "E"
        return Obj.invoke(self, dispid, kind, args)

def value(field):
    kind, _, text = field.partition(":")
    if kind == "I":
        return int(text)
    if kind == "R":
        return float(text)
    if kind == "S":
        return unesc(text)
    raise Failure("A bad argument.")

def main():
    # Paths need not be UTF-8: their bytes travel as they are.
    import io
    sys.stdin = io.TextIOWrapper(sys.stdin.buffer, encoding="utf-8", errors="surrogateescape")
    sys.stdout = io.TextIOWrapper(sys.stdout.buffer, encoding="utf-8", errors="backslashreplace")
    headless = "--headless" in sys.argv
    reply("READY")
    for line in sys.stdin:
        line = line.rstrip("\n")
        fields = line.split("\t")
        try:
            if fields[0] == "PING":
                reply("OK\tE")
                continue
            if fields[0] == "CREATE":
                if State.desktop is None:
                    start(headless)
                objects[0] = App()
                reply("OK\tO\t0")
                continue
            if fields[0] == "RELEASE":
                objects.pop(int(fields[1]), None)
                continue
            if fields[0] == "QUIT":
                break
            if fields[0] != "CALL" or len(fields) < 4:
                raise Failure("A bad request.")
            obj = objects.get(int(fields[1]))
            if obj is None:
                raise Failure("The object is gone.")
            args = [value(f) for f in fields[4:]]
            reply("OK\t" + obj.invoke(int(fields[2]), int(fields[3]), args))
        except Failure as error:
            reply("ERR\t" + esc(str(error)))
        except Exception as error:
            reply("ERR\t" + esc("Impress: %s" % error))
    stop()

main()
)PY";
}

} // namespace orquil::creators
