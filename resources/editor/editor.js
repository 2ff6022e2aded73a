// The source editor's page: creates the Ace editor and reports what happens in
// it to the host as page events (window.triggerServerEvent of the bridge).
// The host calls marvolinSetupEditor once, at the ready handshake.
(function () {
    "use strict";

    function send(name, content) {
        window.triggerServerEvent(name, content);
    }

    // Whole texts travel as Base64 of their UTF-8 bytes.
    function base64(text) {
        return btoa(unescape(encodeURIComponent(text)));
    }

    // FNV-1a over the UTF-16 units, as the host computes it.
    function digest(text) {
        var hash = 0x811c9dc5;
        for (var i = 0; i < text.length; i++) {
            hash ^= text.charCodeAt(i);
            hash = Math.imul(hash, 16777619) >>> 0;
        }
        return hash;
    }

    function sendHistoryState() {
        var undo = window.editor.getSession().getUndoManager();
        send("historystate", [undo.hasUndo(), undo.hasRedo()]);
    }

    // Ace hands an edit to its undo manager only after the edit's own events
    // (on a zero-delay timer), so the history is read once that has run.
    function sendHistoryStateSoon() {
        setTimeout(sendHistoryState, 0);
    }

    // Empties the undo history. Edits not yet handed to the undo manager go
    // first, so that none of them lands in the emptied history afterwards.
    window.marvolinClearHistory = function () {
        var session = window.editor.getSession();
        session.markUndoGroup();
        session.getUndoManager().reset();
        sendHistoryStateSoon();
    };

    // Whether index i of s lies inside a CR LF pair or a surrogate pair.
    function splitsAPair(s, i) {
        var c = s.charCodeAt(i);
        return i > 0 && i < s.length && ((c === 10 && s.charCodeAt(i - 1) === 13) || (c >= 0xDC00 && c <= 0xDFFF));
    }

    // A replaced text is one step of the history: typing after it joins no
    // step of it, and undoing it (from the menu or with the page's own key)
    // puts the caret back where it was and selects nothing, instead of
    // selecting all that came back.
    function keepCaretOnUndo(editor, manager) {
        if (manager.marvolinKeepsCaret)
            return;
        manager.marvolinKeepsCaret = true;
        var undo = manager.undo;
        var execute = manager.execute;
        manager.undo = function (dontSelect) {
            var step = this.$undoStack[this.$undoStack.length - 1];
            var caret = step && step.marvolinCaret;
            var range = undo.call(this, dontSelect || Boolean(caret));
            if (caret) {
                editor.clearSelection();
                editor.moveCursorToPosition(caret);
            }
            return range;
        };
        manager.execute = function (options) {
            var step = this.$undoStack[this.$undoStack.length - 1];
            if (step && step.marvolinCaret)
                options.merge = false;
            return execute.call(this, options);
        };
    }

    // Replaces the whole text with `text` as one step of the history,
    // changing only what differs, so the caret keeps its place.
    window.marvolinReplaceText = function (text) {
        var editor = window.editor;
        var session = editor.getSession();
        var doc = session.getDocument();
        var manager = session.getUndoManager();
        keepCaretOnUndo(editor, manager);
        var caret = editor.getCursorPosition();
        var old = doc.getValue();
        if (old === text) {
            editor.clearSelection();
            return;
        }
        var start = 0;
        var end = 0;
        var newLine = /\r\n|\r|\n/.exec(text);
        // Other line ends than the document's: the whole text goes, so the
        // document takes on the new ones.
        if (!newLine || newLine[0] === doc.getNewLineCharacter()) {
            var limit = Math.min(old.length, text.length);
            while (start < limit && old.charCodeAt(start) === text.charCodeAt(start))
                start++;
            while (end < limit - start && old.charCodeAt(old.length - 1 - end) === text.charCodeAt(text.length - 1 - end))
                end++;
            while (start > 0 && (splitsAPair(old, start) || splitsAPair(text, start)))
                start--;
            while (end > 0 && (splitsAPair(old, old.length - end) || splitsAPair(text, text.length - end)))
                end--;
        }
        // Earlier edits are a step of their own.
        session.markUndoGroup();
        var steps = manager.$undoStack.length;
        window.settingValue = true;
        try {
            if (start === 0 && end === 0) {
                doc.setValue(text);
                editor.moveCursorToPosition(caret);
            } else {
                var Range = ace.require("ace/range").Range;
                session.replace(Range.fromPoints(doc.indexToPosition(start), doc.indexToPosition(old.length - end)),
                                text.substring(start, text.length - end));
            }
        } finally {
            window.settingValue = false;
        }
        session.markUndoGroup();
        if (manager.$undoStack.length > steps)
            manager.$undoStack[manager.$undoStack.length - 1].marvolinCaret = caret;
        editor.clearSelection();
        sendHistoryStateSoon();
    };

    // Ace starts the workers that check a mode's syntax from a blob: address,
    // which the page's policy refuses. They start from their own file in the
    // library's folder instead, an address of the program's scheme.
    (function () {
        var clients = ace.require("ace/worker/worker_client");
        var config = ace.require("ace/config");
        function WorkerClient(topLevelNamespaces, mod, classname, workerUrl, importScripts) {
            this.$sendDeltaQueue = this.$sendDeltaQueue.bind(this);
            this.changeListener = this.changeListener.bind(this);
            this.onMessage = this.onMessage.bind(this);
            this.$worker = new Worker(workerUrl || config.moduleUrl(mod, "worker"));
            if (importScripts)
                this.send("importScripts", importScripts);
            this.$worker.postMessage({init: true, module: mod, classname: classname});
            this.callbackId = 1;
            this.callbacks = {};
            this.$worker.onmessage = this.onMessage;
        }
        WorkerClient.prototype = clients.WorkerClient.prototype;
        clients.WorkerClient = WorkerClient;
    })();

    // Whether drops are allowed and the two captions come from the host's
    // options (window.allowFileDrop, window.fdCaption, window.fdWorking).
    // In prose Enter ends a line far more often than it picks a word: in the
    // Markdown mode Return (and Shift-Return) close the completion pop-up and
    // make the new line; Tab or a click accepts a completion. Other modes keep
    // Ace's keys. Each pop-up binds the keys when it is made, so they are
    // changed here, before the first one.
    (function () {
        var commands = ace.require("ace/autocomplete").Autocomplete.prototype.commands;
        ["Return", "Shift-Return"].forEach(function (key) {
            var accept = commands[key];
            commands[key] = function (editor) {
                if (editor.getSession().$modeId !== "ace/mode/markdown")
                    return accept(editor);
                editor.completer.detach();
                return false;
            };
        });
    })();

    // Ace's word completer offers the words of the text, nearest first, and
    // split the whole text into words for it at the first letter of every
    // word typed: half a second and more in a text of megabytes, while no key
    // reached the page. It reads the lines around the caret instead, where
    // the nearest words are.
    (function () {
        var completer = ace.require("ace/autocomplete/text_completer");
        var Range = ace.require("ace/range").Range;
        var splitRegex = /[^a-zA-Z_0-9\$\-\u00C0-\u1FFF\u2C00-\uD7FF\w]+/;
        var linesAround = 2000;
        completer.getCompletions = function (editor, session, pos, prefix, callback) {
            var doc = session.getDocument();
            var first = Math.max(0, pos.row - linesAround);
            var last = Math.min(doc.getLength() - 1, pos.row + linesAround);
            var here = doc.getTextRange(new Range(first, 0, pos.row, pos.column)).split(splitRegex).length - 1;
            var words = doc.getTextRange(new Range(first, 0, last, doc.getLine(last).length)).split(splitRegex);
            var scores = Object.create(null);
            words.forEach(function (word, index) {
                if (!word || word === words[here])
                    return;
                var score = words.length - Math.abs(here - index);
                scores[word] = Math.max(score, scores[word] || 0);
            });
            callback(null, Object.keys(scores).map(function (word) {
                return {caption: word, value: word, score: scores[word], meta: "local"};
            }));
        };
    })();

    // Ace's JavaScript rules count JSX tags on the tokenizer's state stack, and
    // take any "<name" in code for one ("i<n" too). The Markdown rule that
    // ends a ```js block pops one entry of that stack and then takes a count
    // for the state to go on in, which the tokenizer reports as "state
    // doesn't exist" (an uncaught error) each time it passes the fence.
    // Fences do not nest: after one ends, the Markdown text always goes on.
    ace.require("ace/config").on("load.module", function (e) {
        if (e.name !== "ace/mode/markdown")
            return;
        var rulesClass = ace.require("ace/mode/markdown_highlight_rules").MarkdownHighlightRules;
        var getRules = rulesClass.prototype.getRules;
        function backToText(currentState, stack) {
            stack.length = 0;
            return "start";
        }
        rulesClass.prototype.getRules = function () {
            var rules = getRules.call(this);
            Object.keys(rules).forEach(function (name) {
                if (!/^(js|html|css|xml)code-/.test(name))
                    return;
                rules[name].forEach(function (rule) {
                    if (rule.regex === "^\\s*```" && typeof rule.next === "function")
                        rule.next = backToText;
                });
            });
            return rules;
        };
    });

    function setUpDropZone() {
        window.dropZone = document.getElementById("dropzone");
        window.dropZoneOverlay = document.getElementById("dropzone-overlay");
        window.dropZoneLabel = document.getElementById("dropzone-caption");
        window.showDropZone = function () {
            window.dropZoneLabel.innerHTML = window.fdCaption;
            window.dropZone.style.display = "block";
        };
        window.hideDropZone = function () {
            window.dropZone.style.display = "none";
        };

        window.addEventListener("dragenter", function () {
            if (window.allowFileDrop === true) {
                send("dragenter", []);
                window.showDropZone();
            }
        });
        function allowDrop(e) {
            if (window.allowFileDrop === true) {
                e.dataTransfer.dropEffect = "copy";
                e.preventDefault();
            }
        }
        window.dropZone.addEventListener("dragenter", allowDrop);
        window.dropZone.addEventListener("dragover", allowDrop);
        window.dropZoneOverlay.addEventListener("dragleave", function (e) {
            if (e.relatedTarget && window.dropZone.contains(e.relatedTarget))
                return;
            console.log("dragleave");
            window.hideDropZone();
        });
        function drop(e) {
            e.preventDefault();
            if (window.allowFileDrop !== true)
                return;
            send("loadingfile", []);
            window.dropZoneLabel.innerHTML = window.fdWorking;
            var files = e.dataTransfer && e.dataTransfer.files;
            if (!files || files.length === 0)
                throw new Error("Failed to load file");
            var file = files[0];
            var reader = new FileReader();
            reader.onload = function () {
                send("fileDrop", [file.name, reader.result]);
            };
            reader.readAsText(file);
        }
        window.dropZoneOverlay.addEventListener("drop", drop);
        window.dropZoneLabel.addEventListener("drop", drop);
    }

    // Creates the editor and wires its events. The host's set-up script goes
    // on with the theme, the mode and every option the host keeps, so that
    // the page never shows Ace's own default where the host reads another value.
    window.marvolinSetupEditor = function (options) {
        // The editor's own element, inside the control's content element (whose
        // id is the control's name and could be "editor" too).
        var container = document.getElementById(options.contentId);
        var element = (container && container.querySelector("[id='editor']")) || document.getElementById("editor");
        var editor = ace.edit(element);
        window.editor = editor;
        editor.$blockScrolling = Infinity;
        editor.commands.bindKeys({"ctrl-,": null});
        editor.commands.bindKeys({"command-,": null});

        editor.on("blur", function () {
            send("blur", []);
            sendHistoryState();
        });
        editor.on("focus", function () {
            var range = editor.getSelectionRange();
            send("cursorPos", [range.start.row, range.start.column]);
            send("focus", []);
            sendHistoryState();
        });

        // Every change of the text reaches the host as it happens, as an edit
        // [position, removed length, inserted text] in UTF-16 units: the host
        // keeps the document's text from them and never asks the page for it.
        // The edits of one turn go together, numbered, with the text's length
        // and a digest of the lines around the last edit, so that the host can
        // tell its copy still agrees; when it does not, it asks for the whole
        // text (marvolinSendText). Edits made by the host's text setters
        // (window.settingValue) are the host's own and are not sent back.
        var edits = [];
        var editBatch = 0;
        var lastEditRows = null;
        // Past this many edits in one turn (a replace-all, an undo of many
        // steps), the whole text goes instead: each edit's offset costs a walk
        // over the lines before it.
        var editsPerBatch = 64;

        function textLength(doc) {
            var last = doc.getLength() - 1;
            return doc.positionToIndex({row: last, column: doc.getLine(last).length});
        }

        function sendWholeText() {
            edits = [];
            lastEditRows = null;
            send("text", [++editBatch, editor.getValue()]);
        }

        function sendEdits() {
            if (edits.length === 0)
                return;
            var doc = editor.getSession().getDocument();
            if (edits.length > editsPerBatch) {
                sendWholeText();
                return;
            }
            var first = Math.max(0, lastEditRows[0] - 1);
            var last = Math.min(doc.getLength() - 1, lastEditRows[1] + 1);
            var from = doc.positionToIndex({row: first, column: 0});
            var to = doc.positionToIndex({row: last, column: doc.getLine(last).length});
            var span = doc.getLines(first, last).join(doc.getNewLineCharacter());
            send("edits", [++editBatch, edits, textLength(doc), from, to, digest(span)]);
            edits = [];
            lastEditRows = null;
        }

        window.marvolinSendText = function () {
            sendWholeText();
        };

        // The host is about to act on the text (a save, a close): every edit
        // made so far goes first, then the word that they have, with the
        // number of times it was asked. Keys typed a moment before may not
        // have reached the page yet, so while the editor has the keyboard the
        // host asks with a key of its own (F24, which nothing else uses),
        // which comes after them; otherwise with a script.
        var settlings = 0;
        function settle() {
            sendEdits();
            send("settled", [++settlings]);
        }
        window.marvolinSettle = settle;
        window.addEventListener("keydown", function (e) {
            if (e.key !== "F24")
                return;
            e.preventDefault();
            e.stopImmediatePropagation();
            settle();
        }, true);

        // A click into the editor before it held its text, which the host
        // kept and hands over with the keys typed after it: the caret goes
        // where it was pressed (the selection to where it was let go), as
        // the text now lies.
        window.marvolinClickAt = function (press, release, number) {
            editor.resize(true);
            var renderer = editor.renderer;
            var from = renderer.screenToTextCoordinates(press[0], press[1]);
            var to = renderer.screenToTextCoordinates(release[0], release[1]);
            editor.selection.setSelectionAnchor(from.row, from.column);
            editor.selection.selectTo(to.row, to.column);
            editor.focus();
            send("clicked", [number]);
        };

        // What the host checks a text setter's result with: the length and
        // a digest of the whole text.
        window.marvolinTextCheck = function () {
            var text = editor.getValue();
            return [text.length, digest(text)];
        };

        // A text the host's document took from elsewhere (its file read
        // again): the selection keeps its offsets, as far as the text reaches.
        window.marvolinShowText = function (text) {
            var doc = editor.getSession().getDocument();
            var range = editor.getSelectionRange();
            var start = doc.positionToIndex(range.start);
            var end = doc.positionToIndex(range.end);
            editor.setValue(text);
            editor.getSelection().setSelectionRange({start: doc.indexToPosition(start), end: doc.indexToPosition(end)});
        };

        editor.on("change", function (delta) {
            var fromHost = window.settingValue === true;
            sendHistoryStateSoon();
            if (fromHost) {
                // Earlier edits were made in the text the host replaces.
                edits = [];
                lastEditRows = null;
            } else {
                var doc = editor.getSession().getDocument();
                var newLine = doc.getNewLineCharacter();
                var at = doc.positionToIndex(delta.start);
                if (delta.action === "insert") {
                    edits.push([at, 0, delta.lines.join(newLine)]);
                    lastEditRows = [delta.start.row, delta.end.row];
                } else {
                    var removed = (delta.lines.length - 1) * newLine.length;
                    for (var i = 0; i < delta.lines.length; i++)
                        removed += delta.lines[i].length;
                    edits.push([at, removed, ""]);
                    lastEditRows = [delta.start.row, delta.start.row];
                }
                if (edits.length === 1)
                    Promise.resolve().then(sendEdits);
            }
            // One "change" a second after the last edit, for what follows the
            // text (the preview, the diff); a text set by the host cancels a
            // pending one.
            if (window.changeTimer) {
                clearTimeout(window.changeTimer);
                window.changeTimer = null;
            }
            if (!fromHost) {
                window.changeTimer = setTimeout(function () {
                    window.changeTimer = null;
                    sendEdits();
                    send("change", [editBatch]);
                }, 1000);
            }
        });

        // Ace hands a command's edits to the undo history on a timer, and
        // decides whether they join the step before when the command starts.
        // Keys come before timers in the page, so when the next key arrives
        // first, the edit that began a new step is still waiting and goes in
        // with the next one, which joins the step before: a word typed after a
        // pause, or elsewhere, became part of the word before it. Each
        // command's edits go to the history as soon as it ends.
        editor.commands.on("afterExec", function () {
            editor.getSession().markUndoGroup();
        });

        // The view shrinks when the host puts something beside it (a message
        // bar above it): the caret's line, in sight before, stays in sight,
        // rather than dropping below the edge until the next key. Ace keeps
        // the top row where it was.
        editor.renderer.on("resize", function (oldSize) {
            var renderer = editor.renderer;
            var session = editor.getSession();
            var cursor = editor.getCursorPosition();
            var top = session.documentToScreenRow(cursor.row, cursor.column) * renderer.lineHeight;
            var scrollTop = session.getScrollTop();
            var inSight = function (height) {
                return top >= scrollTop && top + renderer.lineHeight <= scrollTop + height;
            };
            var height = renderer.$size.scrollerHeight;
            if (oldSize.scrollerHeight && inSight(oldSize.scrollerHeight) && !inSight(height))
                session.setScrollTop(top + renderer.lineHeight - height);
        });

        editor.getSession().on("changeFold", function (e) {
            var fold = e.data;
            send("changeFold", [e.action, JSON.stringify({start: fold.start, end: fold.end})]);
        });

        editor.on("paste", sendHistoryStateSoon);

        var selectionTimer = null;
        function selectionChanged() {
            if (selectionTimer)
                clearTimeout(selectionTimer);
            selectionTimer = setTimeout(function () {
                selectionTimer = null;
                var range = editor.getSelectionRange();
                send("cursorPos", [range.start.row, range.start.column]);
                send("selectionstate", window.rangeToCharPos(range));
                send("seltextchange", [base64(editor.getSelectedText())]);
            }, 100);
        }
        editor.on("changeSelection", selectionChanged);
        editor.getSelection().on("changeCursor", selectionChanged);

        editor.on("guttermousedown", function (e) {
            var target = e.domEvent.target;
            var button = e.getButton();
            if (button !== 0 && button !== 1)
                return;
            if (String(target.className).indexOf("ace_gutter-cell") === -1)
                return;
            if (!editor.isFocused())
                return;
            if (e.clientX > target.getBoundingClientRect().left + 25)
                return;
            var row = e.getDocumentPosition().row;
            var session = e.editor.getSession();
            if (typeof session.getBreakpoints()[row] === "undefined") {
                session.setBreakpoint(row);
                send("addBreakpoint", [row]);
            } else {
                session.clearBreakpoint(row);
                send("clearBreakpoint", [row]);
            }
            e.stop();
        });

        // In the markup modes the host inserts the indentation when Tab goes
        // down; the key's release must not indent a second time.
        $(editor.container).on("keyup", function (e) {
            var modeId = editor.getSession().getMode().$id || "";
            var modeName = modeId.split("/").pop();
            if ((modeName === "php" || modeName === "html") && e.keyCode === 9 && !e.shiftKey) {
                e.preventDefault();
                e.stopImmediatePropagation();
            }
        });

        window.rangeToCharPos = function () {
            var range = editor.getSelectionRange();
            var document = editor.getSession().getDocument();
            return [document.positionToIndex(range.start), document.positionToIndex(range.end)];
        };

        $("*").focus(function () {
            send("focusShift", [this.className === "ace_search_field"]);
        });
        // Copy takes the selection as it stands, not as last reported (the
        // report waits for the selection to rest): a word double-clicked and
        // copied at once is the word copied.
        // Each request of the host has its number, which the answer carries.
        window.copySelection = function (number) {
            send("forCopy", [editor.getSelectedText(), number]);
        };
        // Cut too: the selection goes to the clipboard, then Ace's own cut
        // takes it out (every range of a multiple selection; nothing of a
        // read-only text).
        window.cutSelection = function (number) {
            window.copySelection(number);
            editor.execCommand("cut");
        };
        // A paste goes after the copies asked for before it: the host reads
        // the clipboard once it has their texts, which come before this.
        window.pasteAfterCopies = function (number) {
            send("pasteWanted", [number]);
        };
        window.copyFocusedElement = function () {
            var focused = document.activeElement;
            if (focused && focused.className === "ace_search_field")
                send("forCopy", [focused.value.substring(focused.selectionStart, focused.selectionEnd)]);
        };
        window.cutFocusedElement = function () {
            var focused = document.activeElement;
            if (focused && focused.className === "ace_search_field") {
                window.copyFocusedElement();
                var start = focused.selectionStart;
                focused.value = focused.value.substring(0, start) + focused.value.substring(focused.selectionEnd);
                focused.selectionStart = focused.selectionEnd = start;
            }
        };

        setUpDropZone();
        $(editor.container).on("mousemove dragenter dragover", function () {
            window.hideDropZone();
        });
    };
})();
