<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:passport="@XSL_FESTIVAL_SITE_ADDRESS@/passport/"
    xmlns="http://www.w3.org/1999/xhtml"
    exclude-result-prefixes="passport">
<!-- Стили для чтения Паспорта работы Фестиваля «Вельмора» в браузере
     Данный файл используется только для визуализации электронного паспорта работы
     в браузерах Firefox, Opera, Safari и Chrome. -->
  <xsl:output doctype-public="-//W3C//DTD XHTML 1.0 Strict//EN"
      doctype-system="http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"/>
  <xsl:output media-type="text/xhtml"/>
  <xsl:output indent="yes"/>

  <!-- The values below are build settings, filled in when the program is built. -->
  <xsl:variable name="FestivalSiteAddress">@XSL_FESTIVAL_SITE_ADDRESS@</xsl:variable>

  <xsl:template match="/">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/xhtml; charset=UTF-8"/>
        <title><xsl:value-of select="//@title"/><xsl:text> – Паспорт работы фестиваля «Вельмора»</xsl:text></title>
        <link rel="icon" type="image/ico" href="data:image/ico;base64,@VELMORA_ICON_BASE64@"/>
        <style type="text/css">
body { background-color: white; padding: 25px 20px 40px 20px; font: 80% Arial; }
a, a:visited { color: #000000; }
a:hover { text-decoration: none; color: #ffffff; background-color: #660066; }
hr { margin-top: 30px; }
#right_title { color: #C299C2; font-size: 130%; position: absolute; top: 25px; right: 20px; text-align: right; }
#right_title p { margin: 0; padding: 0; }
.div_image_right { float: right; width: 302px; margin: 30px 0 30px 40px; }
.div_image_right img { border: #660066 solid 1px; -moz-box-shadow: grey 3px 3px 15px; -webkit-box-shadow: grey 3px 3px 15px; box-shadow: grey 3px 3px 15px; }
.div_image_right p { background-color: white; text-align: center; font-size: 90%; font-style: italic; }
h1 { color: #660066; font-size: 150%; font-weight: bold; margin: auto 400px 5px auto; }
dt { margin-top: 10px; font-weight: bold; }
#footer p { text-align: center; font-size: 90%; }
        </style>
      </head>
      <body>
        <xsl:for-each select="velmora/work">
          <xsl:sort select="@stored" data-type="text" order="ascending"/>
          <h1><xsl:value-of select="@title"/></h1>
          <p id="right_title">Электронный паспорт работы,<br/>&#160;представленной на&#160;фестиваль «Вельмора»</p>
          <div style="clear: right"></div>

          <xsl:for-each select="img">
            <div class="div_image_right">
              <img src="{@src}" width="{@width}" height="{@height}" title="{@title}">
                <xsl:attribute name="alt"><xsl:text>&#10;&#9;&#9;&#9;&#9;Изображение к работе. Оно не поддерживается устаревшими версиями Internet Explorer до 8-й включительно. Для просмотра паспорта используйте браузеры Firefox, Opera, Safari.&#10;&#9;&#9;&#9;</xsl:text></xsl:attribute>
              </img>
              <p><xsl:value-of select="@title"/></p>
            </div>
          </xsl:for-each>

          <p>
            <b>Раздел<xsl:if test="count(subjects/subject) &gt; 1">ы</xsl:if>:</b>
            <xsl:text> </xsl:text>
            <xsl:if test="not(subjects/subject)">не выбран</xsl:if>
            <xsl:for-each select="subjects/subject">
              <xsl:sort select="@sb_id" data-type="text" order="ascending"/>
              <a href="{$FestivalSiteAddress}/subjects/{@sb_id}/">
                <xsl:variable name="id" select="number(@sb_id)"/>
                <xsl:choose>
                  <xsl:when test="$id = 1">Астрономия, космонавтика и авиация</xsl:when>
                  <xsl:when test="$id = 2">Биология</xsl:when>
                  <xsl:when test="$id = 3">География</xsl:when>
                  <xsl:when test="$id = 4">История, археология</xsl:when>
                  <xsl:when test="$id = 5">Искусствоведение</xsl:when>
                  <xsl:when test="$id = 6">Лингвистика (русский и иностранные языки)</xsl:when>
                  <xsl:when test="$id = 7">Литературоведение</xsl:when>
                  <xsl:when test="$id = 8">Математика</xsl:when>
                  <xsl:when test="$id = 9">Религиоведение</xsl:when>
                  <xsl:when test="$id = 10">Экономика, социология и право</xsl:when>
                  <xsl:when test="$id = 11">Физика</xsl:when>
                  <xsl:when test="$id = 12">Химия</xsl:when>
                  <xsl:when test="$id = 13">Здоровье человека</xsl:when>
                  <xsl:when test="$id = 14">Физкультура и спорт</xsl:when>
                  <xsl:when test="$id = 15">Экология</xsl:when>
                  <xsl:when test="$id = 16">Художественное творчество</xsl:when>
                  <xsl:when test="$id = 17">Техническое творчество</xsl:when>
                  <xsl:when test="$id = 18">Информационные технологии</xsl:when>
                  <xsl:when test="$id = 19">Литературное творчество</xsl:when>
                  <xsl:when test="$id = 20">Музыкальное творчество</xsl:when>
                  <xsl:when test="$id = 21">Краеведение</xsl:when>
                  <xsl:when test="$id = 22">В помощь учителю</xsl:when>
                  <xsl:when test="$id = 24">Конкурс «Учебный проект»</xsl:when>
                  <xsl:otherwise>?</xsl:otherwise>
                </xsl:choose>
              </a>
              <xsl:if test="position() != last()">; </xsl:if>
            </xsl:for-each>
          </p>

          <p><b>Учебный год:</b><xsl:text> </xsl:text><xsl:value-of select="@sz_id + 2002"/><xsl:text> / </xsl:text><xsl:value-of select="@sz_id + 2003"/></p>

          <dl>
            <dt>Автор(ы):</dt>
            <ul>
              <xsl:for-each select="authors/person[@p_type = 'student']">
                <xsl:sort select="@p_id_full" data-type="text" order="ascending"/>
                <li>[<a href="{$FestivalSiteAddress}/persons/{@p_id_full}/"><xsl:value-of select="@p_id_full"/></a><xsl:text>] </xsl:text><xsl:value-of select="@surname"/><xsl:text> </xsl:text><xsl:value-of select="@name"/><xsl:text> </xsl:text><xsl:value-of select="@patronymic"/></li>
              </xsl:for-each>
            </ul>
            <dt>Руководитель(и):</dt>
            <ul>
              <xsl:for-each select="authors/person[@p_type = 'teacher']">
                <xsl:sort select="@p_id_full" data-type="text" order="ascending"/>
                <li>[<a href="{$FestivalSiteAddress}/persons/{@p_id_full}/"><xsl:value-of select="@p_id_full"/></a><xsl:text>] </xsl:text><xsl:value-of select="@surname"/><xsl:text> </xsl:text><xsl:value-of select="@name"/><xsl:text> </xsl:text><xsl:value-of select="@patronymic"/></li>
              </xsl:for-each>
            </ul>
            <dt>Описание работы:</dt>
            <dd><xsl:value-of select="description"/></dd>
            <dt>Технические требования:</dt>
            <dd><xsl:value-of select="specification"/></dd>
            <dt>Порядок знакомства:</dt>
            <dd><xsl:value-of select="manual"/></dd>
            <dt>Контактная информация:</dt>
            <dd><xsl:text>Адрес: </xsl:text><xsl:value-of select="public_relations/postal_code"/><xsl:text>, </xsl:text><xsl:value-of select="public_relations/address"/></dd>
            <dd><xsl:text>Телефон: </xsl:text><xsl:value-of select="public_relations/phone"/></dd>
            <dd><xsl:text>Эл. адрес: </xsl:text><a href="mailto:{public_relations/email}"><xsl:value-of select="public_relations/email"/></a></dd>
            <dt>Комментарии:</dt>
            <dd><xsl:value-of select="comment"/></dd>
          </dl>

          <hr/>
          <div id="footer">
            <p>@XSL_FOOTER_POSTAL_ADDRESS@<br/><xsl:text>Телефон: @XSL_FOOTER_PHONE@, эл. адрес: </xsl:text><a href="mailto:@XSL_FOOTER_EMAIL_ATTRIBUTE@">@XSL_FOOTER_EMAIL@</a></p>
            <p><xsl:text>@XSL_FOOTER_RIGHTS_NOTICE@ </xsl:text><a href="@XSL_FOOTER_RIGHTS_LINK_ATTRIBUTE@">@XSL_FOOTER_RIGHTS_LINK@</a></p>
          </div>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
