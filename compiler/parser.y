/* The voice script grammar. Actions are one call into the statement, expression and
   diagnostics modules; the token order fixes the order of the "expecting" lists. */
%code requires {
#include <cstdint>
namespace qv7 { struct RunState; }
struct Qv7Value {
  int32_t number;  // T_NUM, T_PARM_NUM, T_PARM_LITERAL, expressions
  int text;        // T_LITERAL, T_USR_VAR: index of the token's text
};
}

%code top {
#include <csetjmp>
#include <string>
#include "voice_script.h"
#include "diagnostics.h"
#include "expressions.h"
#include "statements.h"
}

%code {
int qv7yylex(QV7YYSTYPE* value, QV7YYLTYPE* location, void* scanner);
void qv7yyerror(QV7YYLTYPE* location, void* scanner, qv7::RunState& state, int& pass_result,
                const char* message);

namespace {
std::string_view text_of(void* scanner, const Qv7Value& value) {
  return qv7::TokenText(scanner, value.text);
}

int32_t binary(qv7::RunState& state, char op, int32_t left, int32_t right, int line) {
  qv7::ExpressionScope scope = state.Expressions();
  return qv7::ApplyOperator(scope, op, left, right, line);
}

}  // namespace

/* The stack never moves: it starts at its limit, so running out of it reports
   "memory exhausted" without ever allocating. */
#define YYINITDEPTH 10000
#define YYMAXDEPTH 10000
}

%define api.prefix {qv7yy}
%define api.pure full
%define api.value.type {struct Qv7Value}
%define parse.error custom
%locations
%param {void* scanner}
%parse-param {qv7::RunState& state} {int& pass_result}

%token T_NUM T_PARM_NUM T_PARM_LITERAL T_LITERAL T_USR_VAR
%token T_DEFEINE T_ADPCM T_PCM T_SILENCE T_EQ01 T_GLOBAL T_SECTION
%token T_OFFSET T_RAMPEN T_SBTMAX T_MAXSIZE T_GRPADR T_CPU T_ENCODER T_RCK T_SEARCH
%token T_EDGE T_HOLD T_RETRG T_GROUPS T_REMARK T_UNKNOW
%token '='
%left '|'
%left '^'
%left '&'
%left '-' '+'
%left '*' '/'
%precedence NEG
%token '\n' '[' ']' '(' ')' ':' ',' '$'

%%

script
  : lines                { pass_result = qv7::EndOfScript(state); }
  ;

lines
  : %empty
  | lines line
  ;

line
  : eol
  | rule01
  | rule02
  | rule03
  | rule04
  | rule05
  | rule11
  | rule12
  | errorline
  | error '\n'           { yyerrok; qv7::SyntaxErrorLine(state, @1.first_line); }
  ;

eol
  : '\n'
  | T_REMARK '\n'
  ;

rule01
  : T_DEFEINE T_USR_VAR '=' exp eol  { qv7::DefineConstant(state, @1.first_line, text_of(scanner, $2), $4.number); }
  | T_DEFEINE error '\n'             { yyerrok; qv7::SyntaxErrorLine(state, @1.first_line); }
  ;

rule02
  : T_SILENCE T_USR_VAR '=' exp eol  { qv7::DefineSilenceVoice(state, @1.first_line, text_of(scanner, $2), $4.number); }
  | T_SILENCE error '\n'             { yyerrok; qv7::SyntaxErrorLine(state, @1.first_line); }
  ;

rule03
  : T_ADPCM T_USR_VAR '=' T_LITERAL eol  { qv7::DefineWaveVoice(state, @1.first_line, qv7::VoiceKind::kAdpcm, text_of(scanner, $2), text_of(scanner, $4)); }
  | T_ADPCM error '\n'                   { yyerrok; qv7::SyntaxErrorLine(state, @1.first_line); }
  ;

rule04
  : T_PCM T_USR_VAR '=' T_LITERAL eol    { qv7::DefineWaveVoice(state, @1.first_line, qv7::VoiceKind::kPcm, text_of(scanner, $2), text_of(scanner, $4)); }
  | T_PCM error '\n'                     { yyerrok; qv7::SyntaxErrorLine(state, @1.first_line); }
  ;

rule05
  : T_EQ01 T_USR_VAR '=' T_LITERAL eol   { qv7::DefineWaveVoice(state, @1.first_line, qv7::VoiceKind::kEq01, text_of(scanner, $2), text_of(scanner, $4)); }
  | T_EQ01 error '\n'                    { yyerrok; qv7::SyntaxErrorLine(state, @1.first_line); }
  ;

rule11
  : T_GLOBAL T_RAMPEN '=' T_LITERAL eol  { qv7::SetRamp(state, @1.first_line, text_of(scanner, $4)); }
  | T_GLOBAL T_SBTMAX '=' exp eol        { qv7::SetNumberSetting(state, qv7::NumberSetting::kSbtMax, $4.number); }
  | T_GLOBAL T_RCK '=' exp eol           { qv7::SetNumberSetting(state, qv7::NumberSetting::kRck, $4.number); }
  | T_GLOBAL T_OFFSET '=' exp eol        { qv7::SetNumberSetting(state, qv7::NumberSetting::kOffset, $4.number); }
  | T_GLOBAL T_MAXSIZE '=' exp eol       { qv7::SetNumberSetting(state, qv7::NumberSetting::kMaxSize, $4.number); }
  | T_GLOBAL T_GRPADR '=' exp eol        { qv7::SetGrpAdr(state, @1.first_line, $4.number); }
  | T_GLOBAL T_CPU '=' T_LITERAL eol     { qv7::SetCpu(state, @1.first_line, text_of(scanner, $4)); }
  | T_GLOBAL T_CPU '=' T_PARM_LITERAL eol  { qv7::SetCpu(state, @1.first_line, qv7::QuotedArgument(state, $4.number)); }
  | T_GLOBAL T_ENCODER '=' exp T_LITERAL exp eol  { qv7::SetEncoder(state, @1.first_line, $4.number, text_of(scanner, $5), $6.number); }
  | T_GLOBAL T_ENCODER '=' exp T_PARM_LITERAL exp eol  { qv7::SetEncoder(state, @1.first_line, $4.number, qv7::QuotedArgument(state, $5.number), $6.number); }
  | T_GLOBAL T_SEARCH '=' exp eol        { qv7::SetSearch(state, @1.first_line, $4.number); }
  | T_GLOBAL error '\n'                  { yyerrok; qv7::SyntaxErrorLine(state, @1.first_line); }
  ;

rule12
  : T_SECTION '[' exp ']' T_EDGE '=' T_LITERAL eol   { qv7::set_section_attribute(state, @1.first_line, $3.number, qv7::kEdge, text_of(scanner, $7)); }
  | T_SECTION '[' exp ']' T_HOLD '=' T_LITERAL eol   { qv7::set_section_attribute(state, @1.first_line, $3.number, qv7::kHold, text_of(scanner, $7)); }
  | T_SECTION '[' exp ']' T_RETRG '=' T_LITERAL eol  { qv7::set_section_attribute(state, @1.first_line, $3.number, qv7::kReTrg, text_of(scanner, $7)); }
  | T_SECTION '[' exp ']' T_GROUPS '=' T_USR_VAR '(' exp ')' ':' exp eol
                         { qv7::AddSectionGroup(state, @1.first_line, $3.number, text_of(scanner, $7), $9.number, $12.number); }
  | T_SECTION error '\n'                             { yyerrok; qv7::SyntaxErrorLine(state, @1.first_line); }
  ;

errorline
  : unmatch error '\n'   { yyerrok; qv7::SyntaxErrorLine(state, @1.first_line); }
  ;

unmatch
  : T_NUM | T_PARM_NUM | T_PARM_LITERAL | T_LITERAL
  | T_OFFSET | T_RAMPEN | T_SBTMAX | T_MAXSIZE | T_GRPADR | T_CPU | T_ENCODER | T_RCK | T_SEARCH
  | T_EDGE | T_HOLD | T_RETRG | T_GROUPS | T_UNKNOW
  | '(' | ')' | '+' | '-' | '*' | '/' | '=' | '&' | '|' | '^' | '[' | ']' | ':' | ',' | '$'
  ;

exp
  : T_USR_VAR            { qv7::ExpressionScope scope = state.Expressions();
                           $$.number = qv7::ConstantValue(scope, text_of(scanner, $1), @1.first_line); }
  | T_NUM                { $$.number = $1.number; }
  | T_PARM_NUM           { qv7::ExpressionScope scope = state.Expressions();
                           $$.number = qv7::ParameterNumber(scope, $1.number, @1.first_line); }
  | '-' exp %prec NEG    { $$.number = qv7::Negate($2.number); }
  | '(' exp ')'          { $$.number = $2.number; }
  | exp '|' exp          { $$.number = binary(state, '|', $1.number, $3.number, @2.first_line); }
  | exp '^' exp          { $$.number = binary(state, '^', $1.number, $3.number, @2.first_line); }
  | exp '&' exp          { $$.number = binary(state, '&', $1.number, $3.number, @2.first_line); }
  | exp '+' exp          { $$.number = binary(state, '+', $1.number, $3.number, @2.first_line); }
  | exp '-' exp          { $$.number = binary(state, '-', $1.number, $3.number, @2.first_line); }
  | exp '*' exp          { $$.number = binary(state, '*', $1.number, $3.number, @2.first_line); }
  | exp '/' exp          { $$.number = binary(state, '/', $1.number, $3.number, @2.first_line); }
  ;

%%

// Display name of a token in syntax messages.
static const char* display_name(yysymbol_kind_t symbol) {
  if (symbol == YYSYMBOL_YYEOF)
    return "$end";
  if (symbol == YYSYMBOL_YYUNDEF)
    return "$undefined";
  return yysymbol_name(symbol);
}

/* "syntax error, unexpected X", with ", expecting A or B ..." when at most four tokens
   could follow. */
static int yyreport_syntax_error(const yypcontext_t* context, void*, qv7::RunState& state, int&) {
  constexpr int kMaxExpected = 4;
  std::string message = "syntax error";
  yysymbol_kind_t unexpected = yypcontext_token(context);
  if (unexpected != YYSYMBOL_YYEMPTY) {
    message += ", unexpected ";
    message += display_name(unexpected);
    yysymbol_kind_t expected[kMaxExpected];
    int count = yypcontext_expected_tokens(context, expected, kMaxExpected);
    for (int i = 0; i < count; ++i) {
      message += i == 0 ? ", expecting " : " or ";
      message += display_name(expected[i]);
    }
  }
  qv7::report_error(state.diagnostics, qv7::kInfoLine, 0, message);
  return 0;
}

void qv7yyerror(QV7YYLTYPE*, void*, qv7::RunState& state, int&, const char* message) {
  qv7::report_error(state.diagnostics, qv7::kInfoLine, 0, message);
}

namespace qv7 {

namespace {
// setjmp lives in its own frame so that nothing with a destructor is skipped by the jump.
int parse_guarded(ScriptScanner& scanner, RunState& state, int& pass_result) {
  std::jmp_buf fatal_jump;
  scanner.State().fatal_jump = &fatal_jump;
  if (setjmp(fatal_jump) != 0)
    return kScannerFatal;
  scanner.Reset();
  return qv7yyparse(scanner.Handle(), state, pass_result);
}
}  // namespace

int ParseVoiceScript(ScriptScanner& scanner, RunState& state) {
  int pass_result = 0;
  int parsed = parse_guarded(scanner, state, pass_result);
  scanner.State().fatal_jump = nullptr;
  if (parsed != 0)
    return parsed;
  return pass_result;
}

}  // namespace qv7
