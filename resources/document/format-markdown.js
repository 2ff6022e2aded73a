// A document's Markdown formatter, run in its source editor's page: Prettier
// reformats the editor's whole text and the cursor goes back to its row and
// column. The host calls marvolinSetUpFormatter once the page is ready; the
// formatter is the editor command "formatMarkdownWithPrettier", bound to
// Ctrl-Shift-F (Command-Shift-F on macOS). Prettier's standalone bundle and
// its Markdown plug-in come from the program's resources the first time a
// text is formatted, so a page that never formats never loads them.
window.marvolinSetUpFormatter = function (libraries) {
    "use strict";
    var editor = window.editor;
    var loading = null;

    function loadScript(url) {
        return new Promise(function (resolve, reject) {
            var script = document.createElement("script");
            script.src = url;
            script.onload = resolve;
            script.onerror = function () {
                reject(new Error("could not load " + url));
            };
            document.head.appendChild(script);
        });
    }

    function loadPrettier() {
        if (!loading) {
            loading = loadScript(libraries.standalone).then(function () {
                return loadScript(libraries.markdown);
            });
            // A failed load is tried again at the next formatting.
            loading.catch(function () {
                loading = null;
            });
        }
        return loading;
    }

    async function formatMarkdown() {
        var rawText = editor.getValue();
        try {
            await loadPrettier();
            var formattedText = await window.prettier.format(rawText, {
                parser: "markdown",
                plugins: [window.prettierPlugins.markdown],
                proseWrap: "preserve",
                singleAttributePerLine: false
            });
            // Typing that went on while Prettier worked is not overwritten.
            if (editor.getValue() !== rawText || formattedText === rawText)
                return;
            var cursorPosition = editor.getCursorPosition();
            editor.setValue(formattedText, -1);
            editor.moveCursorToPosition(cursorPosition);
        } catch (err) {
            console.log("Prettier Markdown Error: " + err);
        }
    }

    editor.commands.addCommand({
        name: "formatMarkdownWithPrettier",
        bindKey: {win: "Ctrl-Shift-F", mac: "Command-Shift-F"},
        exec: function () {
            formatMarkdown();
        }
    });
};
