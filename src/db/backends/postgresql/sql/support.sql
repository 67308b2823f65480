-- Server functions the statements of the program call on PostgreSQL, and the
-- text key that makes comparison, ordering and LIKE case-insensitive and
-- blind to trailing blanks. Safe to run again: every object is replaced.
--
-- Plain SQL functions without STRICT are inlined by the planner, so an index
-- on (tsql_ci(col) COLLATE "C") serves the emitted comparisons and a range on
-- a datetime column keeps its index; NULL in gives NULL out all the same.
-- Bodies name the schema of what they call: an inlined body is read with the
-- caller's search_path.

CREATE SCHEMA IF NOT EXISTS jaillog;

-- The program's datetime type, so "TimeLocked DateTime" in a statement
-- makes the column every table has.
DO $body$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_type t
                   JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace
                   WHERE n.nspname = 'jaillog' AND t.typname = 'datetime') THEN
        CREATE DOMAIN jaillog.datetime AS timestamp(3);
    END IF;
END
$body$;

-- The server's local time, read once per statement.
CREATE OR REPLACE FUNCTION jaillog.getdate() RETURNS timestamp(3)
LANGUAGE sql STABLE PARALLEL SAFE AS 'SELECT LOCALTIMESTAMP(3)';

-- ---- text -----------------------------------------------------------------

-- Text with letters beyond ASCII, folded: ASCII letters by the C collation's
-- lower(), the others through the table of every folding character (Unicode
-- simple case folding). PL/pgSQL so the planner never inlines it: the table
-- would otherwise be copied into every comparison of every statement and
-- index expression, and planning them would cost more than running them.
CREATE OR REPLACE FUNCTION jaillog.tsql_fold_wide(value text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $body$
BEGIN
    RETURN translate(lower(value COLLATE "C"),
        'µÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞĀĂĄĆĈĊČĎĐĒĔĖĘĚĜĞĠĢĤĦĨĪĬĮĲĴĶĹĻ'
        || 'ĽĿŁŃŅŇŊŌŎŐŒŔŖŘŚŜŞŠŢŤŦŨŪŬŮŰŲŴŶŸŹŻŽſƁƂƄƆƇƉƊƋƎƏƐƑƓƔƖƗƘƜƝƟƠƢƤƦƧƩ'
        || 'ƬƮƯƱƲƳƵƷƸƼǄǅǇǈǊǋǍǏǑǓǕǗǙǛǞǠǢǤǦǨǪǬǮǱǲǴǶǷǸǺǼǾȀȂȄȆȈȊȌȎȐȒȔȖȘȚȜȞȠȢ'
        || 'ȤȦȨȪȬȮȰȲȺȻȽȾɁɃɄɅɆɈɊɌɎͅͰͲͶͿΆΈΉΊΌΎΏΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩΪΫς'
        || 'ϏϐϑϕϖϘϚϜϞϠϢϤϦϨϪϬϮϰϱϴϵϷϹϺϽϾϿЀЁЂЃЄЅІЇЈЉЊЋЌЍЎЏАБВГДЕЖЗИЙКЛМНОПР'
        || 'СТУФХЦЧШЩЪЫЬЭЮЯѠѢѤѦѨѪѬѮѰѲѴѶѸѺѼѾҀҊҌҎҐҒҔҖҘҚҜҞҠҢҤҦҨҪҬҮҰҲҴҶҸҺҼҾӀ'
        || 'ӁӃӅӇӉӋӍӐӒӔӖӘӚӜӞӠӢӤӦӨӪӬӮӰӲӴӶӸӺӼӾԀԂԄԆԈԊԌԎԐԒԔԖԘԚԜԞԠԢԤԦԨԪԬԮԱԲԳԴԵ'
        || 'ԶԷԸԹԺԻԼԽԾԿՀՁՂՃՄՅՆՇՈՉՊՋՌՍՎՏՐՑՒՓՔՕՖႠႡႢႣႤႥႦႧႨႩႪႫႬႭႮႯႰႱႲႳႴႵႶႷႸႹႺ'
        || 'ႻႼႽႾႿჀჁჂჃჄჅჇჍᏸᏹᏺᏻᏼᏽᲀᲁᲂᲃᲄᲅᲆᲇᲈᲐᲑᲒᲓᲔᲕᲖᲗᲘᲙᲚᲛᲜᲝᲞᲟᲠᲡᲢᲣᲤᲥᲦᲧᲨᲩᲪᲫᲬᲭᲮᲯ'
        || 'ᲰᲱᲲᲳᲴᲵᲶᲷᲸᲹᲺᲽᲾᲿḀḂḄḆḈḊḌḎḐḒḔḖḘḚḜḞḠḢḤḦḨḪḬḮḰḲḴḶḸḺḼḾṀṂṄṆṈṊṌṎṐṒṔṖṘṚ'
        || 'ṜṞṠṢṤṦṨṪṬṮṰṲṴṶṸṺṼṾẀẂẄẆẈẊẌẎẐẒẔẛẞẠẢẤẦẨẪẬẮẰẲẴẶẸẺẼẾỀỂỄỆỈỊỌỎỐỒỔỖỘ'
        || 'ỚỜỞỠỢỤỦỨỪỬỮỰỲỴỶỸỺỼỾἈἉἊἋἌἍἎἏἘἙἚἛἜἝἨἩἪἫἬἭἮἯἸἹἺἻἼἽἾἿὈὉὊὋὌὍὙὛὝὟὨ'
        || 'ὩὪὫὬὭὮὯᾈᾉᾊᾋᾌᾍᾎᾏᾘᾙᾚᾛᾜᾝᾞᾟᾨᾩᾪᾫᾬᾭᾮᾯᾸᾹᾺΆᾼιῈΈῊΉῌῘῙῚΊῨῩῪΎῬῸΌῺΏῼΩKÅℲ'
        || 'ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫⅬⅭⅮⅯↃⒶⒷⒸⒹⒺⒻⒼⒽⒾⒿⓀⓁⓂⓃⓄⓅⓆⓇⓈⓉⓊⓋⓌⓍⓎⓏⰀⰁⰂⰃⰄⰅⰆⰇⰈⰉⰊⰋⰌⰍⰎⰏⰐ'
        || 'ⰑⰒⰓⰔⰕⰖⰗⰘⰙⰚⰛⰜⰝⰞⰟⰠⰡⰢⰣⰤⰥⰦⰧⰨⰩⰪⰫⰬⰭⰮⰯⱠⱢⱣⱤⱧⱩⱫⱭⱮⱯⱰⱲⱵⱾⱿⲀⲂⲄⲆⲈⲊⲌⲎⲐⲒⲔⲖⲘⲚ'
        || 'ⲜⲞⲠⲢⲤⲦⲨⲪⲬⲮⲰⲲⲴⲶⲸⲺⲼⲾⳀⳂⳄⳆⳈⳊⳌⳎⳐⳒⳔⳖⳘⳚⳜⳞⳠⳢⳫⳭⳲꙀꙂꙄꙆꙈꙊꙌꙎꙐꙒꙔꙖꙘꙚꙜꙞꙠꙢꙤꙦꙨ'
        || 'ꙪꙬꚀꚂꚄꚆꚈꚊꚌꚎꚐꚒꚔꚖꚘꚚꜢꜤꜦꜨꜪꜬꜮꜲꜴꜶꜸꜺꜼꜾꝀꝂꝄꝆꝈꝊꝌꝎꝐꝒꝔꝖꝘꝚꝜꝞꝠꝢꝤꝦꝨꝪꝬꝮꝹꝻꝽꝾꞀꞂ'
        || 'ꞄꞆꞋꞍꞐꞒꞖꞘꞚꞜꞞꞠꞢꞤꞦꞨꞪꞫꞬꞭꞮꞰꞱꞲꞳꞴꞶꞸꞺꞼꞾꟀꟂꟄꟅꟆꟇꟉꟐꟖꟘꟵꭰꭱꭲꭳꭴꭵꭶꭷꭸꭹꭺꭻꭼꭽꭾꭿꮀꮁ'
        || 'ꮂꮃꮄꮅꮆꮇꮈꮉꮊꮋꮌꮍꮎꮏꮐꮑꮒꮓꮔꮕꮖꮗꮘꮙꮚꮛꮜꮝꮞꮟꮠꮡꮢꮣꮤꮥꮦꮧꮨꮩꮪꮫꮬꮭꮮꮯꮰꮱꮲꮳꮴꮵꮶꮷꮸꮹꮺꮻꮼꮽ'
        || 'ꮾꮿＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ𐐀𐐁𐐂𐐃𐐄𐐅𐐆𐐇𐐈𐐉𐐊𐐋𐐌𐐍𐐎𐐏𐐐𐐑𐐒𐐓𐐔𐐕𐐖𐐗𐐘𐐙𐐚𐐛𐐜𐐝𐐞𐐟'
        || '𐐠𐐡𐐢𐐣𐐤𐐥𐐦𐐧𐒰𐒱𐒲𐒳𐒴𐒵𐒶𐒷𐒸𐒹𐒺𐒻𐒼𐒽𐒾𐒿𐓀𐓁𐓂𐓃𐓄𐓅𐓆𐓇𐓈𐓉𐓊𐓋𐓌𐓍𐓎𐓏𐓐𐓑𐓒𐓓𐕰𐕱𐕲𐕳𐕴𐕵𐕶𐕷𐕸𐕹𐕺𐕼𐕽𐕾𐕿𐖀'
        || '𐖁𐖂𐖃𐖄𐖅𐖆𐖇𐖈𐖉𐖊𐖌𐖍𐖎𐖏𐖐𐖑𐖒𐖔𐖕𐲀𐲁𐲂𐲃𐲄𐲅𐲆𐲇𐲈𐲉𐲊𐲋𐲌𐲍𐲎𐲏𐲐𐲑𐲒𐲓𐲔𐲕𐲖𐲗𐲘𐲙𐲚𐲛𐲜𐲝𐲞𐲟𐲠𐲡𐲢𐲣𐲤𐲥𐲦𐲧𐲨'
        || '𐲩𐲪𐲫𐲬𐲭𐲮𐲯𐲰𐲱𐲲𑢠𑢡𑢢𑢣𑢤𑢥𑢦𑢧𑢨𑢩𑢪𑢫𑢬𑢭𑢮𑢯𑢰𑢱𑢲𑢳𑢴𑢵𑢶𑢷𑢸𑢹𑢺𑢻𑢼𑢽𑢾𑢿𖹀𖹁𖹂𖹃𖹄𖹅𖹆𖹇𖹈𖹉𖹊𖹋𖹌𖹍𖹎𖹏𖹐𖹑'
        || '𖹒𖹓𖹔𖹕𖹖𖹗𖹘𖹙𖹚𖹛𖹜𖹝𖹞𖹟𞤀𞤁𞤂𞤃𞤄𞤅𞤆𞤇𞤈𞤉𞤊𞤋𞤌𞤍𞤎𞤏𞤐𞤑𞤒𞤓𞤔𞤕𞤖𞤗𞤘𞤙𞤚𞤛𞤜𞤝𞤞𞤟𞤠𞤡',
        'μàáâãäåæçèéêëìíîïðñòóôõöøùúûüýþāăąćĉċčďđēĕėęěĝğġģĥħĩīĭįĳĵķĺļ'
        || 'ľŀłńņňŋōŏőœŕŗřśŝşšţťŧũūŭůűųŵŷÿźżžsɓƃƅɔƈɖɗƌǝəɛƒɠɣɩɨƙɯɲɵơƣƥʀƨʃ'
        || 'ƭʈưʊʋƴƶʒƹƽǆǆǉǉǌǌǎǐǒǔǖǘǚǜǟǡǣǥǧǩǫǭǯǳǳǵƕƿǹǻǽǿȁȃȅȇȉȋȍȏȑȓȕȗșțȝȟƞȣ'
        || 'ȥȧȩȫȭȯȱȳⱥȼƚⱦɂƀʉʌɇɉɋɍɏιͱͳͷϳάέήίόύώαβγδεζηθικλμνξοπρστυφχψωϊϋσ'
        || 'ϗβθφπϙϛϝϟϡϣϥϧϩϫϭϯκρθεϸϲϻͻͼͽѐёђѓєѕіїјљњћќѝўџабвгдежзийклмнопр'
        || 'стуфхцчшщъыьэюяѡѣѥѧѩѫѭѯѱѳѵѷѹѻѽѿҁҋҍҏґғҕҗҙқҝҟҡңҥҧҩҫҭүұҳҵҷҹһҽҿӏ'
        || 'ӂӄӆӈӊӌӎӑӓӕӗәӛӝӟӡӣӥӧөӫӭӯӱӳӵӷӹӻӽӿԁԃԅԇԉԋԍԏԑԓԕԗԙԛԝԟԡԣԥԧԩԫԭԯաբգդե'
        || 'զէըթժիլխծկհձղճմյնշոչպջռսվտրցւփքօֆⴀⴁⴂⴃⴄⴅⴆⴇⴈⴉⴊⴋⴌⴍⴎⴏⴐⴑⴒⴓⴔⴕⴖⴗⴘⴙⴚ'
        || 'ⴛⴜⴝⴞⴟⴠⴡⴢⴣⴤⴥⴧⴭᏰᏱᏲᏳᏴᏵвдосттъѣꙋაბგდევზთიკლმნოპჟრსტუფქღყშჩცძწჭხჯ'
        || 'ჰჱჲჳჴჵჶჷჸჹჺჽჾჿḁḃḅḇḉḋḍḏḑḓḕḗḙḛḝḟḡḣḥḧḩḫḭḯḱḳḵḷḹḻḽḿṁṃṅṇṉṋṍṏṑṓṕṗṙṛ'
        || 'ṝṟṡṣṥṧṩṫṭṯṱṳṵṷṹṻṽṿẁẃẅẇẉẋẍẏẑẓẕṡßạảấầẩẫậắằẳẵặẹẻẽếềểễệỉịọỏốồổỗộ'
        || 'ớờởỡợụủứừửữựỳỵỷỹỻỽỿἀἁἂἃἄἅἆἇἐἑἒἓἔἕἠἡἢἣἤἥἦἧἰἱἲἳἴἵἶἷὀὁὂὃὄὅὑὓὕὗὠ'
        || 'ὡὢὣὤὥὦὧᾀᾁᾂᾃᾄᾅᾆᾇᾐᾑᾒᾓᾔᾕᾖᾗᾠᾡᾢᾣᾤᾥᾦᾧᾰᾱὰάᾳιὲέὴήῃῐῑὶίῠῡὺύῥὸόὼώῳωkåⅎ'
        || 'ⅰⅱⅲⅳⅴⅵⅶⅷⅸⅹⅺⅻⅼⅽⅾⅿↄⓐⓑⓒⓓⓔⓕⓖⓗⓘⓙⓚⓛⓜⓝⓞⓟⓠⓡⓢⓣⓤⓥⓦⓧⓨⓩⰰⰱⰲⰳⰴⰵⰶⰷⰸⰹⰺⰻⰼⰽⰾⰿⱀ'
        || 'ⱁⱂⱃⱄⱅⱆⱇⱈⱉⱊⱋⱌⱍⱎⱏⱐⱑⱒⱓⱔⱕⱖⱗⱘⱙⱚⱛⱜⱝⱞⱟⱡɫᵽɽⱨⱪⱬɑɱɐɒⱳⱶȿɀⲁⲃⲅⲇⲉⲋⲍⲏⲑⲓⲕⲗⲙⲛ'
        || 'ⲝⲟⲡⲣⲥⲧⲩⲫⲭⲯⲱⲳⲵⲷⲹⲻⲽⲿⳁⳃⳅⳇⳉⳋⳍⳏⳑⳓⳕⳗⳙⳛⳝⳟⳡⳣⳬⳮⳳꙁꙃꙅꙇꙉꙋꙍꙏꙑꙓꙕꙗꙙꙛꙝꙟꙡꙣꙥꙧꙩ'
        || 'ꙫꙭꚁꚃꚅꚇꚉꚋꚍꚏꚑꚓꚕꚗꚙꚛꜣꜥꜧꜩꜫꜭꜯꜳꜵꜷꜹꜻꜽꜿꝁꝃꝅꝇꝉꝋꝍꝏꝑꝓꝕꝗꝙꝛꝝꝟꝡꝣꝥꝧꝩꝫꝭꝯꝺꝼᵹꝿꞁꞃ'
        || 'ꞅꞇꞌɥꞑꞓꞗꞙꞛꞝꞟꞡꞣꞥꞧꞩɦɜɡɬɪʞʇʝꭓꞵꞷꞹꞻꞽꞿꟁꟃꞔʂᶎꟈꟊꟑꟗꟙꟶᎠᎡᎢᎣᎤᎥᎦᎧᎨᎩᎪᎫᎬᎭᎮᎯᎰᎱ'
        || 'ᎲᎳᎴᎵᎶᎷᎸᎹᎺᎻᎼᎽᎾᎿᏀᏁᏂᏃᏄᏅᏆᏇᏈᏉᏊᏋᏌᏍᏎᏏᏐᏑᏒᏓᏔᏕᏖᏗᏘᏙᏚᏛᏜᏝᏞᏟᏠᏡᏢᏣᏤᏥᏦᏧᏨᏩᏪᏫᏬᏭ'
        || 'ᏮᏯａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ𐐨𐐩𐐪𐐫𐐬𐐭𐐮𐐯𐐰𐐱𐐲𐐳𐐴𐐵𐐶𐐷𐐸𐐹𐐺𐐻𐐼𐐽𐐾𐐿𐑀𐑁𐑂𐑃𐑄𐑅𐑆𐑇'
        || '𐑈𐑉𐑊𐑋𐑌𐑍𐑎𐑏𐓘𐓙𐓚𐓛𐓜𐓝𐓞𐓟𐓠𐓡𐓢𐓣𐓤𐓥𐓦𐓧𐓨𐓩𐓪𐓫𐓬𐓭𐓮𐓯𐓰𐓱𐓲𐓳𐓴𐓵𐓶𐓷𐓸𐓹𐓺𐓻𐖗𐖘𐖙𐖚𐖛𐖜𐖝𐖞𐖟𐖠𐖡𐖣𐖤𐖥𐖦𐖧'
        || '𐖨𐖩𐖪𐖫𐖬𐖭𐖮𐖯𐖰𐖱𐖳𐖴𐖵𐖶𐖷𐖸𐖹𐖻𐖼𐳀𐳁𐳂𐳃𐳄𐳅𐳆𐳇𐳈𐳉𐳊𐳋𐳌𐳍𐳎𐳏𐳐𐳑𐳒𐳓𐳔𐳕𐳖𐳗𐳘𐳙𐳚𐳛𐳜𐳝𐳞𐳟𐳠𐳡𐳢𐳣𐳤𐳥𐳦𐳧𐳨'
        || '𐳩𐳪𐳫𐳬𐳭𐳮𐳯𐳰𐳱𐳲𑣀𑣁𑣂𑣃𑣄𑣅𑣆𑣇𑣈𑣉𑣊𑣋𑣌𑣍𑣎𑣏𑣐𑣑𑣒𑣓𑣔𑣕𑣖𑣗𑣘𑣙𑣚𑣛𑣜𑣝𑣞𑣟𖹠𖹡𖹢𖹣𖹤𖹥𖹦𖹧𖹨𖹩𖹪𖹫𖹬𖹭𖹮𖹯𖹰𖹱'
        || '𖹲𖹳𖹴𖹵𖹶𖹷𖹸𖹹𖹺𖹻𖹼𖹽𖹾𖹿𞤢𞤣𞤤𞤥𞤦𞤧𞤨𞤩𞤪𞤫𞤬𞤭𞤮𞤯𞤰𞤱𞤲𞤳𞤴𞤵𞤶𞤷𞤸𞤹𞤺𞤻𞤼𞤽𞤾𞤿𞥀𞥁𞥂𞥃');
END
$body$;

-- Each character as its simple case folding; ASCII text, the usual case,
-- without leaving the expression.
CREATE OR REPLACE FUNCTION jaillog.tsql_fold(value text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT CASE WHEN octet_length($1) = char_length($1) THEN lower($1 COLLATE "C")
    ELSE jaillog.tsql_fold_wide($1) END
$body$;

-- The key text compares on: trailing blanks removed, case folded. Folding
-- neither makes nor takes a blank, so the blanks go after it, from the
-- folded copy: the column is read once per branch, not trimmed three times.
CREATE OR REPLACE FUNCTION jaillog.tsql_ci(value text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT CASE WHEN octet_length($1) = char_length($1) THEN rtrim(lower($1 COLLATE "C"), ' ')
    ELSE rtrim(jaillog.tsql_fold_wide($1), ' ') END
$body$;

-- A LIKE pattern of the text key that every value matching the T-SQL pattern
-- also matches: its literal head, folded, trailing blanks removed, then '%'.
-- Prefix patterns so use an index on the key; tsql_like_regex() decides.
CREATE OR REPLACE FUNCTION jaillog.tsql_like_prefix(pattern text, escape text DEFAULT NULL)
RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $body$
DECLARE
    n integer := char_length(pattern);
    i integer := 1;
    c text;
    head text := '';
BEGIN
    IF pattern IS NULL THEN
        RETURN NULL;
    END IF;
    WHILE i <= n LOOP
        c := substr(pattern, i, 1);
        IF escape IS NOT NULL AND c = escape AND i < n THEN
            i := i + 1;
            c := substr(pattern, i, 1);
        ELSIF c IN ('%', '_', '[') THEN
            EXIT;
        END IF;
        head := head || c;
        i := i + 1;
    END LOOP;
    head := jaillog.tsql_fold(rtrim(head, ' '));
    RETURN replace(replace(replace(head, '\', '\\'), '%', '\%'), '_', '\_') || '%';
END
$body$;

-- Whether tsql_like_prefix() alone decides the pattern: a literal head not
-- ending in a blank, then only '%'. The name searches' "SMITH%" so need no
-- second test, which the planner would count as a second, independent
-- condition and so expect a fraction of the rows that match.
CREATE OR REPLACE FUNCTION jaillog.tsql_like_is_prefix(pattern text, escape text DEFAULT NULL)
RETURNS boolean LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $body$
DECLARE
    n integer := char_length(pattern);
    i integer := 1;
    c text;
    last text := '';
BEGIN
    IF pattern IS NULL THEN
        RETURN false;
    END IF;
    WHILE i <= n LOOP
        c := substr(pattern, i, 1);
        IF escape IS NOT NULL AND c = escape AND i < n THEN
            i := i + 1;
            c := substr(pattern, i, 1);
        ELSIF c = '%' THEN
            EXIT;
        ELSIF c IN ('_', '[') THEN
            RETURN false;
        END IF;
        last := c;
        i := i + 1;
    END LOOP;
    IF i > n OR last = ' ' THEN
        RETURN false;
    END IF;
    RETURN ltrim(substr(pattern, i), '%') = '';
END
$body$;

-- The T-SQL pattern (% _ [set] [^set] [a-z], an optional escape character)
-- as an anchored regular expression over the folded value.
CREATE OR REPLACE FUNCTION jaillog.tsql_like_regex(pattern text, escape text DEFAULT NULL)
RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $body$
DECLARE
    n integer := char_length(pattern);
    cps integer[];
    esc integer;
    i integer := 1;
    c integer;
    k integer;
    close integer;
    negate boolean;
    low integer;
    high integer;
    members text;
    result text := '^';
BEGIN
    IF pattern IS NULL THEN
        RETURN NULL;
    END IF;
    IF escape IS NOT NULL THEN
        IF char_length(escape) <> 1 THEN
            RAISE EXCEPTION 'The escape character must be one character.';
        END IF;
        esc := ascii(escape);
    END IF;
    cps := ARRAY(SELECT ascii(substr(pattern, g, 1)) FROM generate_series(1, n) AS g);
    WHILE i <= n LOOP
        c := cps[i];
        IF esc IS NOT NULL AND c = esc AND i < n THEN
            i := i + 1;
            result := result || jaillog.tsql_regex_char(jaillog.tsql_fold_char(cps[i]));
        ELSIF c = 37 THEN
            result := result || '.*';
        ELSIF c = 95 THEN
            result := result || '.';
        ELSIF c = 91 THEN
            -- A set up to the next ']'; without one the '[' is itself.
            close := i + 1;
            IF close <= n AND cps[close] = 94 THEN
                close := close + 1;
            END IF;
            IF close <= n AND cps[close] = 93 THEN
                close := close + 1;
            END IF;
            WHILE close <= n AND cps[close] <> 93 LOOP
                close := close + 1;
            END LOOP;
            IF close > n THEN
                result := result || jaillog.tsql_regex_char(c);
            ELSE
                k := i + 1;
                negate := cps[k] = 94;
                IF negate THEN
                    k := k + 1;
                END IF;
                members := '';
                WHILE k < close LOOP
                    low := jaillog.tsql_fold_char(cps[k]);
                    high := low;
                    IF k + 2 < close AND cps[k + 1] = 45 THEN
                        high := jaillog.tsql_fold_char(cps[k + 2]);
                        k := k + 2;
                    END IF;
                    -- A reversed range holds nothing.
                    IF low <= high THEN
                        members := members || jaillog.tsql_regex_char(low);
                        IF high > low THEN
                            members := members || '-' || jaillog.tsql_regex_char(high);
                        END IF;
                    END IF;
                    k := k + 1;
                END LOOP;
                IF members = '' THEN
                    -- Nothing in the set: any character, or none at all.
                    result := result || CASE WHEN negate THEN '.' ELSE '(?!)' END;
                ELSE
                    result := result || '[' || CASE WHEN negate THEN '^' ELSE '' END
                              || members || ']';
                END IF;
                i := close;
            END IF;
        ELSE
            result := result || jaillog.tsql_regex_char(jaillog.tsql_fold_char(c));
        END IF;
        i := i + 1;
    END LOOP;
    RETURN result || '$';
END
$body$;

CREATE OR REPLACE FUNCTION jaillog.tsql_fold_char(code integer) RETURNS integer
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $body$
SELECT ascii(jaillog.tsql_fold(chr($1)))
$body$;

-- One character of a regular expression, as itself when that is safe.
CREATE OR REPLACE FUNCTION jaillog.tsql_regex_char(code integer) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $body$
SELECT CASE WHEN chr($1) ~ '^[A-Za-z0-9 ]$' THEN chr($1)
    ELSE '\U' || lpad(to_hex($1), 8, '0') END
$body$;

-- Characters up to the last one that is not a blank.
CREATE OR REPLACE FUNCTION jaillog.tsql_len(value text) RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT char_length(rtrim($1, ' '))
$body$;

-- Position of needle in haystack from start, case-insensitive; 0 for none.
CREATE OR REPLACE FUNCTION jaillog.tsql_charindex(needle text, haystack text,
                                                  start bigint DEFAULT 1)
RETURNS bigint LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $body$
SELECT CASE
    WHEN $1 = '' OR greatest($3, 1) > char_length($2) THEN 0
    ELSE coalesce(nullif(strpos(jaillog.tsql_fold(substr($2, greatest($3, 1)::integer)),
                                jaillog.tsql_fold($1)), 0) + greatest($3, 1) - 1, 0)
    END
$body$;

-- Volatile, so the planner never raises it while folding constants.
CREATE OR REPLACE FUNCTION jaillog.tsql_raise(message text) RETURNS text
LANGUAGE plpgsql VOLATILE PARALLEL SAFE AS $body$
BEGIN
    RAISE EXCEPTION '%', message;
END
$body$;

CREATE OR REPLACE FUNCTION jaillog.tsql_right(value text, count bigint) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $body$
SELECT CASE WHEN $2 < 0
    THEN jaillog.tsql_raise('Invalid length parameter passed to the right function.')
    ELSE right($1, least($2, 2147483647)::integer) END
$body$;

-- SOUNDEX of the server's default collation: see soundex() of the embedded
-- engine, which this follows letter for letter.
CREATE OR REPLACE FUNCTION jaillog.tsql_soundex_letter(c integer) RETURNS integer
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $body$
DECLARE
    base integer;
BEGIN
    IF c < 128 THEN
        RETURN CASE WHEN c BETWEEN 65 AND 90 OR c BETWEEN 97 AND 122 THEN c ELSE 0 END;
    END IF;
    IF c BETWEEN 192 AND 255 THEN
        RETURN CASE WHEN c IN (215, 247) THEN 0 ELSE c END;
    END IF;
    IF c BETWEEN 256 AND 383 THEN
        CASE c
        WHEN 272 THEN RETURN 208;
        WHEN 273 THEN RETURN 100;
        WHEN 294 THEN RETURN 72;
        WHEN 295 THEN RETURN 104;
        WHEN 305 THEN RETURN 105;
        WHEN 321 THEN RETURN 76;
        WHEN 322 THEN RETURN 108;
        WHEN 358 THEN RETURN 84;
        WHEN 359 THEN RETURN 116;
        WHEN 338, 339, 352, 353, 376, 381, 382 THEN RETURN 0;
        ELSE NULL;
        END CASE;
    ELSIF c BETWEEN 384 AND 591 THEN
        CASE c
        WHEN 384 THEN RETURN 98;
        WHEN 393 THEN RETURN 208;
        WHEN 407 THEN RETURN 73;
        WHEN 410 THEN RETURN 108;
        WHEN 415, 416 THEN RETURN 79;
        WHEN 417 THEN RETURN 111;
        WHEN 427 THEN RETURN 116;
        WHEN 430 THEN RETURN 84;
        WHEN 431 THEN RETURN 85;
        WHEN 432 THEN RETURN 117;
        WHEN 438 THEN RETURN 122;
        WHEN 484 THEN RETURN 71;
        WHEN 485 THEN RETURN 103;
        ELSE
            IF NOT (c BETWEEN 461 AND 476 OR c IN (478, 479) OR c BETWEEN 486 AND 493
                    OR c = 496) THEN
                RETURN 0;
            END IF;
        END CASE;
    ELSIF c BETWEEN 65313 AND 65338 THEN
        RETURN c - 65313 + 65;
    ELSIF c BETWEEN 65345 AND 65370 THEN
        RETURN c - 65345 + 97;
    ELSE
        RETURN CASE c WHEN 8490 THEN 75 WHEN 8491 THEN 197 WHEN 931 THEN 83
                      WHEN 945 THEN 97 WHEN 946 THEN 223 ELSE 0 END;
    END IF;
    -- The base letter through the canonical decomposition.
    base := ascii(normalize(chr(c), NFD));
    RETURN CASE WHEN base BETWEEN 65 AND 90 OR base BETWEEN 97 AND 122 THEN base ELSE 0 END;
END
$body$;

CREATE OR REPLACE FUNCTION jaillog.tsql_soundex(value text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $body$
DECLARE
    n integer := char_length(value);
    first integer;
    letter integer;
    digit integer;
    previous integer;
    digits integer := 0;
    code text;
BEGIN
    IF n = 0 THEN
        RETURN '0000';
    END IF;
    first := jaillog.tsql_soundex_letter(ascii(value));
    IF first = 0 THEN
        RETURN '0000';
    END IF;
    code := chr(CASE
        WHEN first BETWEEN 97 AND 122 THEN first - 32
        WHEN first BETWEEN 224 AND 254 AND first <> 247 THEN first - 32
        WHEN first = 255 THEN 376
        ELSE first END);
    previous := greatest(jaillog.tsql_soundex_code(first), 0);
    FOR i IN 2 .. n LOOP
        EXIT WHEN digits >= 3;
        letter := jaillog.tsql_soundex_letter(ascii(substr(value, i, 1)));
        EXIT WHEN letter = 0;
        digit := jaillog.tsql_soundex_code(letter);
        CONTINUE WHEN digit < 0;
        IF digit = 0 THEN
            previous := 0;
            CONTINUE;
        END IF;
        IF digit <> previous THEN
            code := code || digit;
            digits := digits + 1;
        END IF;
        previous := digit;
    END LOOP;
    RETURN rpad(code, 4, '0');
END
$body$;

-- Digit of a letter; 0 separates, -1 is transparent (capital H and W).
CREATE OR REPLACE FUNCTION jaillog.tsql_soundex_code(c integer) RETURNS integer
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $body$
SELECT CASE
    WHEN $1 IN (72, 87) THEN -1
    ELSE CASE chr(CASE WHEN $1 < 128 THEN $1 & ~32 ELSE $1 END)
        WHEN 'B' THEN 1 WHEN 'F' THEN 1 WHEN 'P' THEN 1 WHEN 'V' THEN 1
        WHEN 'C' THEN 2 WHEN 'G' THEN 2 WHEN 'J' THEN 2 WHEN 'K' THEN 2
        WHEN 'Q' THEN 2 WHEN 'S' THEN 2 WHEN 'X' THEN 2 WHEN 'Z' THEN 2
        WHEN 'D' THEN 3 WHEN 'T' THEN 3
        WHEN 'L' THEN 4
        WHEN 'M' THEN 5 WHEN 'N' THEN 5
        WHEN 'R' THEN 6
        ELSE 0 END
    END
$body$;

CREATE OR REPLACE FUNCTION jaillog.tsql_newid() RETURNS text
LANGUAGE sql VOLATILE PARALLEL SAFE AS $body$
SELECT upper(gen_random_uuid()::text)
$body$;

-- The 22-character key of a GUID: its 32 hex digits taken in groups of three
-- from the right (two left over at the front), each as two base-64 digits.
CREATE OR REPLACE FUNCTION jaillog.fnqv_getuniqueid(guid text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $body$
DECLARE
    alphabet constant text
        := '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz{|';
    body text := guid;
    hex text;
    value integer;
    key text := '';
    start integer := 1;
    width integer := 2;
BEGIN
    IF left(body, 1) = '{' AND right(body, 1) = '}' THEN
        body := substr(body, 2, char_length(body) - 2);
    END IF;
    IF body !~ '^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$'
    THEN
        RAISE EXCEPTION 'fnqv_GetUniqueID needs a GUID.';
    END IF;
    hex := upper(replace(body, '-', ''));
    WHILE start <= 32 LOOP
        value := ('x' || lpad(substr(hex, start, width), 8, '0'))::bit(32)::integer;
        key := key || substr(alphabet, value / 64 + 1, 1) || substr(alphabet, value % 64 + 1, 1);
        start := start + width;
        width := 3;
    END LOOP;
    RETURN key;
END
$body$;

-- ---- numbers ----------------------------------------------------------------

CREATE OR REPLACE FUNCTION jaillog.tsql_ceiling(value integer) RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT $1';
CREATE OR REPLACE FUNCTION jaillog.tsql_ceiling(value bigint) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT $1';
CREATE OR REPLACE FUNCTION jaillog.tsql_ceiling(value double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT ceil($1)';
CREATE OR REPLACE FUNCTION jaillog.tsql_ceiling(value numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT ceil($1)';
CREATE OR REPLACE FUNCTION jaillog.tsql_floor(value integer) RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT $1';
CREATE OR REPLACE FUNCTION jaillog.tsql_floor(value bigint) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT $1';
CREATE OR REPLACE FUNCTION jaillog.tsql_floor(value double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT floor($1)';
CREATE OR REPLACE FUNCTION jaillog.tsql_floor(value numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT floor($1)';

CREATE OR REPLACE FUNCTION jaillog.tsql_round(value double precision, places integer DEFAULT 0)
RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT round($1::numeric, $2)::double precision
$body$;

-- ---- datetimes ----------------------------------------------------------------
-- A datetime is a timestamp(3) of local wall-clock time. The server adds days
-- to datetimes and datetimes to each other as serial days, day 0 being
-- 1 January 1900; these functions do the same.

CREATE OR REPLACE FUNCTION jaillog.tsql_serial(value timestamp) RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT (extract(epoch FROM $1 - timestamp '1900-01-01') / 86400)::double precision
$body$;

CREATE OR REPLACE FUNCTION jaillog.tsql_from_serial(days double precision)
RETURNS timestamp(3) LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT (timestamp '1900-01-01' + $1 * interval '1 day')::timestamp(3)
$body$;

CREATE OR REPLACE FUNCTION jaillog.tsql_add(a timestamp, days double precision)
RETURNS timestamp(3) LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT ($1 + $2 * interval '1 day')::timestamp(3)
$body$;
CREATE OR REPLACE FUNCTION jaillog.tsql_add(days double precision, b timestamp)
RETURNS timestamp(3) LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT ($2 + $1 * interval '1 day')::timestamp(3)
$body$;
CREATE OR REPLACE FUNCTION jaillog.tsql_add(a timestamp, b timestamp)
RETURNS timestamp(3) LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT ($1 + ($2 - timestamp '1900-01-01'))::timestamp(3)
$body$;
CREATE OR REPLACE FUNCTION jaillog.tsql_sub(a timestamp, days double precision)
RETURNS timestamp(3) LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT ($1 - $2 * interval '1 day')::timestamp(3)
$body$;
CREATE OR REPLACE FUNCTION jaillog.tsql_sub(a timestamp, b timestamp)
RETURNS timestamp(3) LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT (timestamp '1900-01-01' + ($1 - $2))::timestamp(3)
$body$;
CREATE OR REPLACE FUNCTION jaillog.tsql_sub(days double precision, b timestamp)
RETURNS timestamp(3) LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT (timestamp '1900-01-01' + $1 * interval '1 day'
        - ($2 - timestamp '1900-01-01'))::timestamp(3)
$body$;

CREATE OR REPLACE FUNCTION jaillog.justthedate(value timestamp) RETURNS timestamp(3)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT date_trunc('day', $1)::timestamp(3)
$body$;

-- The time of day on day 0.
CREATE OR REPLACE FUNCTION jaillog.justthetime(value timestamp) RETURNS timestamp(3)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT (timestamp '1900-01-01' + ($1 - date_trunc('day', $1)))::timestamp(3)
$body$;

-- Milliseconds since 1970 as a float: exact for every timestamp(3), and
-- without the numeric arithmetic of extract(), which a list pays per row.
-- 1900 and 1970 are whole hours apart, so boundaries fall alike from either.
CREATE OR REPLACE FUNCTION jaillog.tsql_epoch_ms(value timestamp) RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT round(date_part('epoch', $1) * 1000)
$body$;

CREATE OR REPLACE FUNCTION jaillog.tsql_ms(value timestamp) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT jaillog.tsql_epoch_ms($1)::bigint + 2208988800000
$body$;

-- Boundaries of the datepart crossed from a to b. Weeks end on Saturday
-- night; day 0 was a Monday.
CREATE OR REPLACE FUNCTION jaillog.tsql_datediff(part text, a timestamp, b timestamp)
RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT (CASE $1
    WHEN 'year' THEN extract(year FROM $3) - extract(year FROM $2)
    WHEN 'quarter' THEN (extract(year FROM $3) * 4 + div(extract(month FROM $3) - 1, 3))
                        - (extract(year FROM $2) * 4 + div(extract(month FROM $2) - 1, 3))
    WHEN 'month' THEN (extract(year FROM $3) * 12 + extract(month FROM $3))
                      - (extract(year FROM $2) * 12 + extract(month FROM $2))
    WHEN 'day' THEN $3::date - $2::date
    WHEN 'dayofyear' THEN $3::date - $2::date
    WHEN 'weekday' THEN $3::date - $2::date
    WHEN 'week' THEN floor(($3::date - date '1900-01-01' + 1) / 7.0)
                     - floor(($2::date - date '1900-01-01' + 1) / 7.0)
    WHEN 'hour' THEN floor(jaillog.tsql_epoch_ms($3) / 3600000)
                     - floor(jaillog.tsql_epoch_ms($2) / 3600000)
    WHEN 'minute' THEN floor(jaillog.tsql_epoch_ms($3) / 60000)
                       - floor(jaillog.tsql_epoch_ms($2) / 60000)
    WHEN 'second' THEN floor(jaillog.tsql_epoch_ms($3) / 1000)
                       - floor(jaillog.tsql_epoch_ms($2) / 1000)
    WHEN 'millisecond' THEN jaillog.tsql_ms($3) - jaillog.tsql_ms($2)
    END)::bigint
$body$;

-- A fractional number is truncated; months keep the time and end at the end
-- of a shorter month.
CREATE OR REPLACE FUNCTION jaillog.tsql_dateadd(part text, number double precision,
                                                value timestamp)
RETURNS timestamp(3) LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT (CASE $1
    WHEN 'year' THEN $3 + trunc($2) * 12 * interval '1 month'
    WHEN 'quarter' THEN $3 + trunc($2) * 3 * interval '1 month'
    WHEN 'month' THEN $3 + trunc($2) * interval '1 month'
    WHEN 'day' THEN $3 + trunc($2) * interval '1 day'
    WHEN 'dayofyear' THEN $3 + trunc($2) * interval '1 day'
    WHEN 'weekday' THEN $3 + trunc($2) * interval '1 day'
    WHEN 'week' THEN $3 + trunc($2) * interval '7 days'
    WHEN 'hour' THEN $3 + trunc($2) * interval '1 hour'
    WHEN 'minute' THEN $3 + trunc($2) * interval '1 minute'
    WHEN 'second' THEN $3 + trunc($2) * interval '1 second'
    WHEN 'millisecond' THEN $3 + trunc($2) * interval '1 millisecond'
    END)::timestamp(3)
$body$;

-- Sunday is the first day of the week, as on a US English server.
CREATE OR REPLACE FUNCTION jaillog.tsql_datepart(part text, value timestamp)
RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$
SELECT (CASE $1
    WHEN 'year' THEN extract(year FROM $2)
    WHEN 'quarter' THEN extract(quarter FROM $2)
    WHEN 'month' THEN extract(month FROM $2)
    WHEN 'dayofyear' THEN extract(doy FROM $2)
    WHEN 'day' THEN extract(day FROM $2)
    WHEN 'week' THEN div(extract(doy FROM $2)
                         + extract(dow FROM date_trunc('year', $2)) - 1, 7) + 1
    WHEN 'weekday' THEN extract(dow FROM $2) + 1
    WHEN 'hour' THEN extract(hour FROM $2)
    WHEN 'minute' THEN extract(minute FROM $2)
    WHEN 'second' THEN floor(extract(second FROM $2))
    WHEN 'millisecond' THEN mod(floor(extract(milliseconds FROM $2)), 1000)
    END)::integer
$body$;

CREATE OR REPLACE FUNCTION jaillog.tsql_year(value timestamp) RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT extract(year FROM $1)::integer';
CREATE OR REPLACE FUNCTION jaillog.tsql_month(value timestamp) RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT extract(month FROM $1)::integer';
CREATE OR REPLACE FUNCTION jaillog.tsql_day(value timestamp) RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT extract(day FROM $1)::integer';

-- CONVERT(varchar, datetime, style) for the usual styles, cut to width
-- (-1 for none).
CREATE OR REPLACE FUNCTION jaillog.tsql_datetext(value timestamp, style integer,
                                                 width integer)
RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $body$
DECLARE
    short_year boolean := style BETWEEN 1 AND 14;
    s integer := CASE WHEN style BETWEEN 1 AND 14 THEN style + 100 ELSE style END;
    yy text;
    hms text := to_char(value, 'HH24:MI:SS');
    result text;
BEGIN
    IF value IS NULL THEN
        RETURN NULL;
    END IF;
    yy := CASE WHEN short_year THEN to_char(value, 'YY') ELSE to_char(value, 'YYYY') END;
    result := CASE s
        WHEN 0 THEN NULL
        WHEN 100 THEN NULL
        WHEN 101 THEN to_char(value, 'MM/DD/') || yy
        WHEN 102 THEN yy || to_char(value, '.MM.DD')
        WHEN 103 THEN to_char(value, 'DD/MM/') || yy
        WHEN 104 THEN to_char(value, 'DD.MM.') || yy
        WHEN 105 THEN to_char(value, 'DD-MM-') || yy
        WHEN 106 THEN to_char(value, 'DD Mon ') || yy
        WHEN 107 THEN to_char(value, 'Mon DD, ') || yy
        WHEN 108 THEN hms
        WHEN 110 THEN to_char(value, 'MM-DD-') || yy
        WHEN 111 THEN yy || to_char(value, '/MM/DD')
        WHEN 112 THEN yy || to_char(value, 'MMDD')
        WHEN 114 THEN hms || ':' || to_char(value, 'MS')
        WHEN 20 THEN to_char(value, 'YYYY-MM-DD ') || hms
        WHEN 120 THEN to_char(value, 'YYYY-MM-DD ') || hms
        WHEN 21 THEN to_char(value, 'YYYY-MM-DD ') || hms || to_char(value, '.MS')
        WHEN 121 THEN to_char(value, 'YYYY-MM-DD ') || hms || to_char(value, '.MS')
        WHEN 126 THEN to_char(value, 'YYYY-MM-DD"T"') || hms || to_char(value, '.MS')
        ELSE jaillog.tsql_raise(style || ' is not a valid style number when converting '
                                'from datetime to a character string.')
        END;
    IF s IN (0, 100) THEN
        result := to_char(value, 'Mon ') || lpad(extract(day FROM value)::text, 2, ' ') || ' '
                  || to_char(value, 'YYYY') || ' '
                  || lpad(to_char(value, 'FMHH12'), 2, ' ') || ':' || to_char(value, 'MI')
                  || CASE WHEN extract(hour FROM value) < 12 THEN 'AM' ELSE 'PM' END;
    END IF;
    RETURN CASE WHEN width >= 0 THEN left(result, width) ELSE result END;
END
$body$;

-- Text read as a datetime: ISO 8601 with 'T' or a blank, a date alone,
-- yyyymmdd, or mm/dd/yyyy (dd/mm/yyyy with style 103); blank is day 0.
CREATE OR REPLACE FUNCTION jaillog.tsql_datetime(value text, style integer DEFAULT 0)
RETURNS timestamp(3) LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $body$
DECLARE
    s text := btrim(value);
    day date;
    rest text := '';
BEGIN
    IF value IS NULL THEN
        RETURN NULL;
    END IF;
    IF s = '' THEN
        RETURN timestamp '1900-01-01';
    END IF;
    BEGIN
        IF s ~ '^\d{4}-\d{2}-\d{2}' THEN
            day := to_date(left(s, 10), 'YYYY-MM-DD');
            rest := btrim(substr(s, 11), ' T');
        ELSIF s ~ '^\d{8}$' THEN
            day := to_date(s, 'YYYYMMDD');
        ELSIF s ~ '^\d{2}/\d{2}/\d{4}' THEN
            day := to_date(left(s, 10), CASE WHEN style = 103 THEN 'DD/MM/YYYY'
                                             ELSE 'MM/DD/YYYY' END);
            rest := btrim(substr(s, 11));
        ELSE
            RAISE EXCEPTION 'no date';
        END IF;
        IF rest = '' THEN
            RETURN day::timestamp;
        END IF;
        IF rest !~ '^\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?$' THEN
            RAISE EXCEPTION 'no time';
        END IF;
        RETURN (day + rest::time)::timestamp(3);
    EXCEPTION WHEN OTHERS THEN
        RAISE EXCEPTION 'Conversion failed when converting date and/or time from '
                        'character string.';
    END;
END
$body$;

CREATE OR REPLACE FUNCTION jaillog.tsql_datetime(value timestamp, style integer DEFAULT 0)
RETURNS timestamp(3) LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT $1::timestamp(3)';
CREATE OR REPLACE FUNCTION jaillog.tsql_datetime(days double precision,
                                                 style integer DEFAULT 0)
RETURNS timestamp(3) LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
    'SELECT jaillog.tsql_from_serial($1)';

-- ---- conversions --------------------------------------------------------------

-- CAST(x AS int): numbers truncate, datetimes round to the nearest day.
CREATE OR REPLACE FUNCTION jaillog.tsql_int(value double precision) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT trunc($1)::bigint';
CREATE OR REPLACE FUNCTION jaillog.tsql_int(value bigint) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT $1';
CREATE OR REPLACE FUNCTION jaillog.tsql_int(value numeric) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT trunc($1)::bigint';
CREATE OR REPLACE FUNCTION jaillog.tsql_int(value text) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT trunc(btrim($1)::numeric)::bigint';
CREATE OR REPLACE FUNCTION jaillog.tsql_int(value timestamp) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT round(jaillog.tsql_serial($1))::bigint';

CREATE OR REPLACE FUNCTION jaillog.tsql_float(value double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT $1';
CREATE OR REPLACE FUNCTION jaillog.tsql_float(value text)
RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
    'SELECT btrim($1)::double precision';
CREATE OR REPLACE FUNCTION jaillog.tsql_float(value timestamp)
RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
    'SELECT jaillog.tsql_serial($1)';

CREATE OR REPLACE FUNCTION jaillog.tsql_bit(value double precision) RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT CASE WHEN $1 <> 0 THEN 1 ELSE 0 END';
CREATE OR REPLACE FUNCTION jaillog.tsql_bit(value text) RETURNS integer
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $body$
DECLARE
    s text := btrim(value);
BEGIN
    IF s ~ '^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$' THEN
        RETURN CASE WHEN s::double precision <> 0 THEN 1 ELSE 0 END;
    ELSIF upper(s) = 'TRUE' THEN
        RETURN 1;
    ELSIF upper(s) = 'FALSE' THEN
        RETURN 0;
    END IF;
    RAISE EXCEPTION 'Conversion failed when converting the varchar value ''%'' to data '
                    'type bit.', s;
END
$body$;

-- COLUMNPROPERTY(OBJECT_ID(table), column, 'PRECISION') from the catalogue of
-- the schema; NULL for anything else, as the embedded engine answers.
CREATE OR REPLACE FUNCTION jaillog.tsql_bare_name(name text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $body$
SELECT lower(regexp_replace(btrim(regexp_replace($1, '^.*\.', '')), '^\[(.*)\]$', '\1'))
$body$;

CREATE OR REPLACE FUNCTION jaillog.tsql_columnproperty(object text, column_name text,
                                                       property text)
RETURNS integer LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $body$
SELECT CASE WHEN upper($3) = 'PRECISION' THEN (
    SELECT CASE t.typname
        WHEN 'varchar' THEN CASE WHEN a.atttypmod >= 4 THEN a.atttypmod - 4 ELSE -1 END
        WHEN 'int4' THEN 10
        WHEN 'float8' THEN 53
        WHEN 'int2' THEN 1
        WHEN 'timestamp' THEN 23
        WHEN 'text' THEN -1
        WHEN 'bytea' THEN -1
        END
    FROM pg_catalog.pg_attribute a
    JOIN pg_catalog.pg_class c ON c.oid = a.attrelid
    JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
    JOIN pg_catalog.pg_type t ON t.oid = a.atttypid
    WHERE n.nspname = 'jaillog' AND c.relname = jaillog.tsql_bare_name($1)
      AND a.attname = jaillog.tsql_bare_name($2) AND a.attnum > 0 AND NOT a.attisdropped)
    END
$body$;
