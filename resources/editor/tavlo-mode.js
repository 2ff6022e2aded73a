// The "tavlo" language mode: highlighting and folding for the source text of
// the desktop framework's own language. Part of the editor's script bundle.
ace.define("ace/mode/folding/tavlo", ["require", "exports", "module", "ace/lib/oop", "ace/mode/folding/fold_mode",
    "ace/range", "ace/token_iterator"], function (require, exports, module) {
"use strict";

var oop = require("../../lib/oop");
var BaseFoldMode = require("./fold_mode").FoldMode;
var Range = require("../../range").Range;
var TokenIterator = require("../../token_iterator").TokenIterator;

var FoldMode = exports.FoldMode = function () {};
oop.inherits(FoldMode, BaseFoldMode);

(function () {
    // Lower case only, as written: a block keyword folds, a closing keyword ends.
    this.foldingStartMarker = /(?:^|[^\w#])(?:event|function|enum|class|module|catch|while|do)(?!\w)|^\s*(?:if|#if|for|try)(?!\w)/;
    this.foldingStopMarker = /(?:^|[^\w#])(?:#endif|end|next|wend|loop)(?!\w)/;

    // The word that closes a block, chosen by the last token of its first line.
    function closingWord(text) {
        switch (text) {
        case "for":
        case "1":
            return "next";
        case "while":
            return "wend";
        case "try":
            return "catch";
        case "catch":
            return "end";
        case "#if":
            return "#endif";
        default:
            return "end";
        }
    }

    this.getFoldWidgetRange = function (session, foldStyle, row) {
        var line = session.getLine(row);
        if (!this.foldingStartMarker.test(line))
            return null;
        var iterator = new TokenIterator(session, row, line.length);
        var token = iterator.getCurrentToken();
        if (!token)
            return null;
        var seek = closingWord(token.value);
        for (token = iterator.stepForward(); token; token = iterator.stepForward()) {
            if (token.value === seek)
                return new Range(row, line.length, iterator.getCurrentTokenRow(), iterator.getCurrentTokenColumn());
        }
        return null;
    };
}).call(FoldMode.prototype);
});

ace.define("ace/mode/tavlo_highlight_rules", ["require", "exports", "module", "ace/lib/oop",
    "ace/mode/text_highlight_rules"], function (require, exports, module) {
"use strict";

var oop = require("../lib/oop");
var TextHighlightRules = require("./text_highlight_rules").TextHighlightRules;

var tavloHighlightRules = function () {
    var keywordMapper = this.createKeywordMapper({
        "keyword.control.tavlo": "#EndIf|#ElseIf|#Bad|#Else|#If|#Pragma|#Tag|AddHandler|AddressOf|Array|Assigns"
            + "|Break|ByRef|ByVal|Call|Case|Catch|Class|Const|Continue|CType|Declare|Delegate|Dim|Do|DownTo|Each"
            + "|Else|ElseIf|End|Enum|Event|Exception|Exit|Extends|False|Finally|For|Function|GetTypeInfo|Global"
            + "|GoTo|Handles|If|Implements|In|Inherits|Inline68k|Interface|Lib|Loop|Me|Module|Namespace|New|Next"
            + "|Nil|Object|Of|Optional|ParamArray|Property|Raise|RaiseEvent|Redim|RemoveHandler|Return|Select"
            + "|Self|Shared|Soft|Static|Step|Structure|Sub|Super|Then|To|True|Try|Until|WeakAddressOf|Wend"
            + "|While|With",
        "storage.type.tavlo": "Byte|Short|Integer|Int8|Int16|Int32|Int64|UInt8|UInt16|UInt32|UInt64|Boolean"
            + "|Single|Double|Currency|String|Color|Variant|Ptr|CString|PString|WString|CFStringRef|WindowPtr"
            + "|OSType|Auto|Text",
        "storage.modifier.tavlo": "Private|Protected|Public",
        "keyword.operator.tavlo": "Mod|And|Not|Or|Xor|As|Is|IsA"
    }, "identifier", true);

    this.$rules = {
        "start": [
            {token: ["meta.ending-space"], regex: "$"},
            {token: [null], regex: "^(?=\\t)", next: "tab_indent"},
            {token: [null], regex: "^(?= )", next: "blank_indent"},
            {
                token: ["text", "storage.type.function.tavlo", "text", "entity.name.function.tavlo", "text",
                    "punctuation.definition.parameters.tavlo", "variable.parameter.function.tavlo",
                    "punctuation.definition.parameters.tavlo"],
                regex: "^(\\s*)(Function|Sub)(\\s+)([a-zA-Z_]\\w*)(\\s*)(\\()([^)]*)(\\))"
            },
            {token: "punctuation.definition.comment.tavlo", regex: "'|//(?=\\s|$)", next: "comment"},
            {token: "punctuation.definition.string.begin.tavlo", regex: '"', next: "string"},
            {token: ["punctuation.definition.variable.tavlo"], regex: "(\\$)[a-zA-Z_][a-zA-Z0-9_]*\\b\\s*"},
            {
                token: "constant.numeric.tavlo",
                regex: "-?\\b(?:(?:0(?:x|X)[0-9a-fA-F]*)|(?:(?:[0-9]+\\.?[0-9]*)|(?:\\.[0-9]+))"
                    + "(?:(?:e|E)(?:\\+|-)?[0-9]+)?)(?:L|l|UL|ul|u|U|F|f)?\\b"
            },
            {token: keywordMapper, regex: "#?\\w+"},
            {token: ["entity.name.function.tavlo"], regex: "(?:(\\b[a-zA-Z_][a-zA-Z0-9_]*?\\b)(?=\\())"},
            {token: ["keyword.operator.tavlo"], regex: "\\-|\\+|\\*\\/|\\>|\\<|\\=|\\&"}
        ],
        "tab_indent": [
            {token: ["meta.odd-tab.tabs", "meta.even-tab.tabs"], regex: "(\\t)(\\t)?"},
            {token: "meta.leading-space", regex: "(?=[^\\t])", next: "start"},
            {token: "meta.leading-space", regex: ".", next: "tab_indent"}
        ],
        "blank_indent": [
            {token: ["meta.odd-tab.spaces", "meta.even-tab.spaces"], regex: "(  )(  )?"},
            {token: "meta.leading-space", regex: "(?=[^ ])", next: "start"},
            {defaultToken: "meta.leading-space"}
        ],
        "comment": [
            {token: "comment.line.apostrophe.tavlo", regex: "$", next: "start"},
            {token: "comment.line.doubleslash.tavlo", regex: "//$", next: "start"},
            {token: "comment.line.doubleslash.tavlo", regex: "//", next: "comment"},
            {defaultToken: "comment.line.apostrophe.tavlo"}
        ],
        "string": [
            {token: "constant.character.escape.apostrophe.tavlo", regex: '""'},
            {token: "string.quoted.double.tavlo", regex: '"', next: "start"},
            {defaultToken: "string.quoted.double.tavlo"}
        ]
    };
};

oop.inherits(tavloHighlightRules, TextHighlightRules);

exports.tavloHighlightRules = tavloHighlightRules;
});

ace.define("ace/mode/tavlo", ["require", "exports", "module", "ace/lib/oop", "ace/mode/text",
    "ace/mode/tavlo_highlight_rules", "ace/mode/folding/tavlo"], function (require, exports, module) {
"use strict";

var oop = require("../lib/oop");
var TextMode = require("./text").Mode;
var tavloHighlightRules = require("./tavlo_highlight_rules").tavloHighlightRules;
var TavloFoldMode = require("./folding/tavlo").FoldMode;

var Mode = function () {
    this.HighlightRules = tavloHighlightRules;
    this.foldingRules = new TavloFoldMode();
    this.$behaviour = this.$defaultBehaviour;
};
oop.inherits(Mode, TextMode);

(function () {
    this.lineCommentStart = ["'", "//"];
    this.$id = "ace/mode/tavlo";
}).call(Mode.prototype);

exports.Mode = Mode;
});
